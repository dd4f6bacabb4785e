// A JSON text (RFC 8259, strictly: UTF-8, no byte-order mark, nothing after the top value but
// white space) read as a stream of events, without building anything. Strings and numbers are
// handed over as they stand in the text, checked but not converted: a value that the handler
// skips costs no memory, whatever its length, nesting or magnitude. Nesting is followed with one
// bit per open container and no recursion.
#pragma once

#include <string>
#include <string_view>

namespace json_events {

// A string as it stands between its quotes; its escapes and UTF-8 are valid.
struct StringToken {
    std::string_view raw;
    bool escaped = false;  // holds a backslash

    std::string decode() const;
    // Whether the decoded string is `s`; allocates nothing for a string much longer than `s`.
    bool equals(std::string_view s) const;
};

// A number as it stands in the text; `integer` when it has neither a fraction nor an exponent.
struct NumberToken {
    std::string_view text;
    bool integer = true;
};

// Each event returns false to stop the reading, which then fails.
class Handler {
  public:
    virtual ~Handler() = default;
    virtual bool null() = 0;
    virtual bool boolean(bool value) = 0;
    virtual bool number(const NumberToken& number) = 0;
    virtual bool string(const StringToken& string) = 0;
    virtual bool start_object() = 0;
    virtual bool key(const StringToken& key) = 0;
    virtual bool end_object() = 0;
    virtual bool start_array() = 0;
    virtual bool end_array() = 0;
};

// [any thread] Reads `text` through `handler`; true when the text is one valid JSON value and
// the handler accepted every event. Throws only std::bad_alloc.
bool read(std::string_view text, Handler& handler);

}  // namespace json_events

/*
 * Walks a JSON text once from front to back, checking its grammar and reporting each piece to a
 * handler as it is met. The loop in read() holds the state: what may come next, which containers
 * are open, and a position that the scanning helpers move forward as they accept text. Tokens are
 * views into the caller's text, so a handler that keeps one must not let it outlive that text.
 * Decoding is separate and happens on request; it leans on the checks made while scanning and does
 * not repeat them.
 */
#include "presets/json_events.h"

#include <cstdint>
#include <vector>

namespace json_events {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// May leave i at t.size(), so a caller tests for the end before it looks at t[i].
void skip_space(std::string_view t, std::size_t& i) {
    while (i < t.size() && is_space(t[i]))
        ++i;
}

// Takes exactly four digits in either case: "00e9" gives 0, 0, 14, 9, so 0xE9. The digit value 16
// marks a character that is no hex digit; out is then left partly built.
bool hex4(std::string_view t, std::size_t at, std::uint32_t& out) {
    if (at + 4 > t.size()) return false;
    out = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const char c = t[k];
        const std::uint32_t digit = c >= '0' && c <= '9'   ? std::uint32_t(c - '0')
                                    : c >= 'a' && c <= 'f' ? std::uint32_t(c - 'a' + 10)
                                    : c >= 'A' && c <= 'F' ? std::uint32_t(c - 'A' + 10)
                                                           : 16;
        if (digit == 16) return false;
        out = out << 4 | digit;
    }
    return true;
}

bool in(unsigned char c, unsigned char lo, unsigned char hi) {
    return c >= lo && c <= hi;
}

bool in_low_surrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length of the well-formed UTF-8 sequence at t[i] (a lead byte of 0x80 or more), or 0: no
// overlong form, no surrogate, nothing above U+10FFFF.
std::size_t utf8_length(std::string_view t, std::size_t i) {
    // Past the end this gives 0, which lies in no range tested below, so a sequence cut short by
    // the end of the text fails without a length check of its own.
    const auto at = [&](std::size_t k) {
        return i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0;
    };
    const unsigned char b0 = at(0);
    const unsigned char b1 = at(1);
    if (in(b0, 0xC2, 0xDF)) return in(b1, 0x80, 0xBF) ? 2 : 0;
    // The second byte's range depends on the lead: below 0xA0 after 0xE0 or below 0x90 after 0xF0
    // would be overlong, above 0x9F after 0xED would be a surrogate, and above 0x8F after 0xF4
    // would pass U+10FFFF. Stray continuation bytes, 0xC0, 0xC1 and leads from 0xF5 up match no
    // branch and fail.
    const bool second = b0 == 0xE0           ? in(b1, 0xA0, 0xBF)
                        : b0 == 0xED         ? in(b1, 0x80, 0x9F)
                        : in(b0, 0xE1, 0xEF) ? in(b1, 0x80, 0xBF)
                        : b0 == 0xF0         ? in(b1, 0x90, 0xBF)
                        : b0 == 0xF4         ? in(b1, 0x80, 0x8F)
                                             : in(b0, 0xF1, 0xF3) && in(b1, 0x80, 0xBF);
    if (!second || !in(at(2), 0x80, 0xBF)) return 0;
    if (b0 < 0xF0) return 3;
    return in(at(3), 0x80, 0xBF) ? 4 : 0;
}

// The string whose opening quote is at t[i]; i ends after the closing quote.
bool scan_string(std::string_view t, std::size_t& i, StringToken& out) {
    const std::size_t begin = ++i;
    bool escaped = false;
    while (i < t.size()) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c == '"') {
            out = StringToken{t.substr(begin, i - begin), escaped};
            ++i;
            return true;
        }
        // A control character may appear in a JSON string only as an escape. The comparison needs
        // the unsigned byte: as a signed char, a UTF-8 byte would be negative and be refused here.
        if (c < 0x20) return false;
        if (c >= 0x80) {
            const std::size_t n = utf8_length(t, i);
            if (n == 0) return false;
            i += n;
            continue;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        escaped = true;
        if (++i == t.size()) return false;
        switch (t[i]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                ++i;
                // Continues the while loop, not the switch; only 'u' gets past the switch to the
                // code below.
                continue;
            case 'u':
                break;
            default:
                return false;
        }
        std::uint32_t unit = 0;
        // i stands on the 'u', so the digits start at i + 1 and the step of 5 passes the 'u' and
        // all four. A low surrogate met here has no high one before it.
        if (!hex4(t, i + 1, unit) || in_low_surrogate(unit)) return false;
        i += 5;
        if (unit < 0xD800 || unit > 0xDBFF) continue;
        // A high surrogate is the first half of a pair and must have its second half next.
        std::uint32_t low = 0;
        if (i + 1 >= t.size() || t[i] != '\\' || t[i + 1] != 'u' || !hex4(t, i + 2, low) ||
            !in_low_surrogate(low))
            return false;
        i += 6;
    }
    return false;
}

// The caller has seen '-' or a digit at t[i]. A leading zero ends the integer part, so "012"
// yields the number 0 and read() then fails on the '1'. A point or an exponent needs at least one
// digit after it.
bool scan_number(std::string_view t, std::size_t& i, NumberToken& out) {
    const std::size_t begin = i;
    bool integer = true;
    if (t[i] == '-') ++i;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && is_digit(t[i]))
            ++i;
        return i > from;
    };
    if (i < t.size() && t[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < t.size() && t[i] == '.') {
        integer = false;
        ++i;
        if (!digits()) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        integer = false;
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    out = NumberToken{t.substr(begin, i - begin), integer};
    return true;
}

// Compares a prefix only: "truex" passes here, and read() refuses the 'x' that follows. Near the
// end substr gives a shorter piece, which is unequal.
bool literal(std::string_view t, std::size_t& i, std::string_view word) {
    if (t.substr(i, word.size()) != word) return false;
    i += word.size();
    return true;
}

// Expects a code point with surrogates already joined. U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29,
// the bytes C3 A9.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Needs a raw text that scan_string accepted: it reads behind each backslash without a bounds
// check. No escape decodes to more bytes than it takes up, so raw.size() is room enough.
std::string StringToken::decode() const {
    if (!escaped) return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] != '\\') {
            out += raw[i++];
            continue;
        }
        const char e = raw[i + 1];
        i += 2;
        switch (e) {
            case 'b':
                out += '\b';
                continue;
            case 'f':
                out += '\f';
                continue;
            case 'n':
                out += '\n';
                continue;
            case 'r':
                out += '\r';
                continue;
            case 't':
                out += '\t';
                continue;
            case 'u':
                break;
            default:  // the quotation mark, the backslash and the solidus stand for themselves
                out += e;
                continue;
        }
        std::uint32_t cp = 0;
        hex4(raw, i, cp);
        i += 4;
        // i stands on the second escape's backslash, hence i + 2 for its digits. For D83D and
        // DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            hex4(raw, i + 2, low);
            i += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
    }
    return out;
}

// For an s of 4 bytes, an escaped raw text of more than 24 is refused undecoded.
bool StringToken::equals(std::string_view s) const {
    if (!escaped) return raw == s;
    // An escape stands for at least one byte in at most six.
    if (raw.size() > 6 * s.size()) return false;
    return decode() == s;
}

// For {"a":[1]} the state goes KeyOrEnd, Value, ValueOrEnd, CommaOrEnd, and stays there after ']'
// until '}' empties the stack. Events already delivered are not taken back when a later part of
// the text fails.
bool read(std::string_view t, Handler& h) {
    // What may come next: a value; a key or the end of an empty object; a key; a value or the
    // end of an empty array; a comma or the end of the container.
    enum class Want { Value, KeyOrEnd, Key, ValueOrEnd, CommaOrEnd };
    std::vector<bool> open;  // one entry per open container: true for an object
    Want want = Want::Value;
    std::size_t i = 0;
    StringToken string;
    NumberToken number;
    const auto start = [&](bool object) {
        ++i;
        open.push_back(object);
        want = object ? Want::KeyOrEnd : Want::ValueOrEnd;
        return object ? h.start_object() : h.start_array();
    };
    const auto end = [&] {
        ++i;
        const bool object = open.back();
        open.pop_back();
        return object ? h.end_object() : h.end_array();
    };
    for (;;) {
        skip_space(t, i);
        if (i == t.size()) return false;
        const char c = t[i];
        if (want == Want::CommaOrEnd && c == ',') {
            ++i;
            // Key or Value, without the choice of an end, is what refuses a trailing comma as in
            // [1,].
            want = open.back() ? Want::Key : Want::Value;
            continue;
        }
        // open.back() is valid here because CommaOrEnd is set only while a container is open.
        const bool ends = (want == Want::CommaOrEnd && c == (open.back() ? '}' : ']')) ||
                          (want == Want::KeyOrEnd && c == '}') ||
                          (want == Want::ValueOrEnd && c == ']');
        if (ends) {
            if (!end()) return false;
        } else if (want == Want::CommaOrEnd) {
            return false;
        } else if (want == Want::KeyOrEnd || want == Want::Key) {
            if (c != '"' || !scan_string(t, i, string) || !h.key(string)) return false;
            skip_space(t, i);
            if (i == t.size() || t[i] != ':') return false;
            ++i;
            want = Want::Value;
            continue;
        } else if (c == '{' || c == '[') {
            if (!start(c == '{')) return false;
            // An opened container is not yet a complete value, so this skips the completion step
            // below; its closing bracket reaches that step instead.
            continue;
        } else if (c == '"') {
            if (!scan_string(t, i, string) || !h.string(string)) return false;
        } else if (c == 't') {
            if (!literal(t, i, "true") || !h.boolean(true)) return false;
        } else if (c == 'f') {
            if (!literal(t, i, "false") || !h.boolean(false)) return false;
        } else if (c == 'n') {
            if (!literal(t, i, "null") || !h.null()) return false;
        } else if (c == '-' || is_digit(c)) {
            if (!scan_number(t, i, number) || !h.number(number)) return false;
        } else {
            return false;
        }
        // A value is complete.
        if (open.empty()) {
            skip_space(t, i);
            return i == t.size();
        }
        want = Want::CommaOrEnd;
    }
}

}  // namespace json_events

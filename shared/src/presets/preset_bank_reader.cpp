// Reads the bank file. The whole file is taken or nothing: any breach of the rules gives no bank.
// The SAX handler checks the rules as the values stream past and keeps only what the bank holds:
// a skipped value builds nothing, and a file is checked whole before any preset is built, so a
// rejected file costs no more than its own text.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "presets/preset_bank.h"

namespace {

constexpr std::size_t max_depth = 64;

enum class Kind { Null, Bool, Integer, Unsigned, Float, String, Object, Array };

// What the next value is, decided by where it stands.
enum class Slot {
    Top,
    List,
    Skip,
    Preset,
    Name,
    State,
    Version,
    Params,
    Fields,
    Tagged,
    F32,
    I32,
    Bool,
    String,
    Field,
    Error
};

// An open object or array of the bank's structure.
enum class Frame {
    TopObject,
    TopArray,
    List,
    PresetObject,
    PresetArray,
    StateObject,
    StateArray,
    Params,
    Tagged,
    Fields
};

struct Open {
    Frame frame;
    Slot next = Slot::Error;  // the slot of the value after the last key
    int count = 0;            // elements or tag members seen
    unsigned seen = 0;        // bits of the keys met once already
};

std::optional<float> f32_from_text(const std::string& text) {
    float f = 0.0f;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, f);
    // An overflowing literal has no f32; an underflow to zero is still a number.
    if (res.ec == std::errc::result_out_of_range) {
        const double d = std::strtod(text.c_str(), nullptr);
        if (std::abs(d) > 1.0) return std::nullopt;
        return std::signbit(d) ? -0.0f : 0.0f;
    }
    if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
    return f;
}

class BankHandler : public nlohmann::json_sax<nlohmann::json> {
  public:
    // With keep false the rules are checked and nothing is stored.
    explicit BankHandler(bool keep) : keep_(keep) {}
    PresetBank bank;

    bool null() override { return scalar(Kind::Null); }
    bool boolean(bool v) override {
        bool_ = v;
        return scalar(Kind::Bool);
    }
    bool number_integer(number_integer_t v) override {
        integer_ = v;
        return scalar(Kind::Integer);
    }
    bool number_unsigned(number_unsigned_t v) override {
        unsigned_ = v;
        return scalar(Kind::Unsigned);
    }
    bool number_float(number_float_t, const string_t& s) override {
        float_text_ = &s;
        return scalar(Kind::Float);
    }
    bool string(string_t& v) override {
        string_ = &v;
        return scalar(Kind::String);
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Kind::Object); }
    bool start_array(std::size_t) override { return open(Kind::Array); }
    bool key(string_t& k) override {
        if (skip_depth_ > 0) return true;
        return on_key(k);
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // The keys of an object that the bank reads, each allowed once; Open::seen holds one bit per
    // key, in the order of these tables.
    struct Known {
        std::string_view key;
        Slot slot;
    };
    static constexpr Known top_keys[] = {{"presets", Slot::List}};
    static constexpr Known preset_keys[] = {{"name", Slot::Name}, {"state", Slot::State}};
    static constexpr Known state_keys[] = {
        {"version", Slot::Version}, {"params", Slot::Params}, {"fields", Slot::Fields}};
    static constexpr unsigned presets_bit = 1, name_bit = 1, state_bit = 2, params_bit = 2,
                              fields_bit = 4;

    Slot next_slot() {
        if (stack_.empty()) return Slot::Top;
        Open& top = stack_.back();
        switch (top.frame) {
            case Frame::TopArray:
                return top.count++ == 0 ? Slot::List : Slot::Error;
            case Frame::List:
                return Slot::Preset;
            case Frame::PresetArray: {
                const int i = top.count++;
                return i == 0 ? Slot::Name : i == 1 ? Slot::State : Slot::Error;
            }
            case Frame::StateArray: {
                const int i = top.count++;
                return i == 0   ? Slot::Version
                       : i == 1 ? Slot::Params
                       : i == 2 ? Slot::Fields
                                : Slot::Error;
            }
            case Frame::Fields:
                return Slot::Field;
            default:
                return top.next;
        }
    }

    // The slot of a known key, which may appear once; any other key is skipped with its value.
    template <std::size_t n>
    bool known_key(const string_t& k, const Known (&known)[n]) {
        Open& top = stack_.back();
        top.next = Slot::Skip;
        for (std::size_t i = 0; i < n; ++i) {
            if (k != known[i].key) continue;
            const unsigned bit = 1u << i;
            if (top.seen & bit) return false;
            top.seen |= bit;
            top.next = known[i].slot;
        }
        return true;
    }

    // The slot of the value after key `k`; false when the key breaks the rules.
    bool on_key(string_t& k) {
        Open& top = stack_.back();
        switch (top.frame) {
            case Frame::TopObject:
                return known_key(k, top_keys);
            case Frame::PresetObject:
                return known_key(k, preset_keys);
            case Frame::StateObject:
                return known_key(k, state_keys);
            case Frame::Params:
                if (keep_) param_id_ = std::move(k);
                top.next = Slot::Tagged;
                return true;
            case Frame::Tagged:
                if (top.count++ > 0) return false;  // exactly one member
                top.next = k == "f32"      ? Slot::F32
                           : k == "i32"    ? Slot::I32
                           : k == "bool"   ? Slot::Bool
                           : k == "string" ? Slot::String
                                           : Slot::Error;
                return top.next != Slot::Error;
            case Frame::Fields:
                if (keep_) field_key_ = std::move(k);
                return true;
            default:
                return false;
        }
    }

    bool scalar(Kind kind) {
        if (skip_depth_ > 0) return true;
        switch (next_slot()) {
            case Slot::Skip:
                return true;
            case Slot::Name:
                if (kind != Kind::String) return false;
                if (keep_) preset_.name = std::move(*string_);
                return true;
            case Slot::Version:
                if (kind != Kind::String) return false;
                if (keep_) preset_.state.version = std::move(*string_);
                return true;
            case Slot::F32:
                return take_f32(kind);
            case Slot::I32:
                return take_i32(kind);
            case Slot::Bool:
                if (kind != Kind::Bool) return false;
                value_ = bool_;
                return true;
            case Slot::String:
                if (kind != Kind::String) return false;
                if (keep_) value_ = std::move(*string_);
                return true;
            case Slot::Field:
                if (kind != Kind::String) return false;
                if (keep_) preset_.state.fields[field_key_] = std::move(*string_);
                return true;
            default:
                return false;
        }
    }

    bool take_f32(Kind kind) {
        switch (kind) {
            case Kind::Integer:
                value_ = static_cast<float>(integer_);
                return true;
            case Kind::Unsigned:
                value_ = static_cast<float>(unsigned_);
                return true;
            case Kind::Float: {
                const auto f = f32_from_text(*float_text_);
                if (!f) return false;
                value_ = *f;
                return true;
            }
            default:
                return false;
        }
    }

    bool take_i32(Kind kind) {
        constexpr auto lo = std::numeric_limits<std::int32_t>::min();
        constexpr auto hi = std::numeric_limits<std::int32_t>::max();
        if (kind == Kind::Integer && integer_ >= lo && integer_ <= hi) {
            value_ = static_cast<std::int32_t>(integer_);
            return true;
        }
        if (kind == Kind::Unsigned && unsigned_ <= static_cast<std::uint64_t>(hi)) {
            value_ = static_cast<std::int32_t>(unsigned_);
            return true;
        }
        return false;
    }

    bool open(Kind kind) {
        if (stack_.size() + skip_depth_ >= max_depth) return false;
        if (skip_depth_ > 0) {
            ++skip_depth_;
            return true;
        }
        const bool object = kind == Kind::Object;
        switch (next_slot()) {
            case Slot::Skip:
                skip_depth_ = 1;
                return true;
            case Slot::Top:
                return push(object ? Frame::TopObject : Frame::TopArray);
            case Slot::List:
                return !object && push(Frame::List);
            case Slot::Preset:
                if (keep_) preset_ = Preset{};
                return push(object ? Frame::PresetObject : Frame::PresetArray);
            case Slot::State:
                return push(object ? Frame::StateObject : Frame::StateArray);
            case Slot::Params:
                return object && push(Frame::Params);
            case Slot::Fields:
                return object && push(Frame::Fields);
            case Slot::Tagged:
                return object && push(Frame::Tagged);
            default:
                return false;
        }
    }

    bool push(Frame frame) {
        stack_.push_back(Open{frame});
        return true;
    }

    bool close() {
        if (skip_depth_ > 0) {
            --skip_depth_;
            return true;
        }
        const Open top = stack_.back();
        stack_.pop_back();
        switch (top.frame) {
            case Frame::TopObject:
                return top.seen == presets_bit;
            case Frame::TopArray:
                return top.count == 1;
            case Frame::PresetObject:
                return top.seen == (name_bit | state_bit) && add_preset();
            case Frame::PresetArray:
                return top.count == 2 && add_preset();
            case Frame::StateObject:
                return (top.seen & (params_bit | fields_bit)) == (params_bit | fields_bit);
            case Frame::StateArray:
                return top.count == 3;
            case Frame::Tagged:
                if (top.count != 1) return false;
                // A repeated id keeps its later value.
                if (keep_) preset_.state.params.insert_or_assign(std::move(param_id_), value_);
                return true;
            default:
                return true;
        }
    }

    bool add_preset() {
        if (keep_) bank.presets.push_back(std::move(preset_));
        return true;
    }

    bool keep_;
    std::vector<Open> stack_;
    std::size_t skip_depth_ = 0;  // open containers inside a skipped value
    // The value the lexer just read, valid only during its callback.
    bool bool_ = false;
    std::int64_t integer_ = 0;
    std::uint64_t unsigned_ = 0;
    const std::string* float_text_ = nullptr;
    std::string* string_ = nullptr;
    // The preset being read.
    Preset preset_;
    std::string param_id_;
    std::string field_key_;
    fw::TaggedValue value_;
};

bool run(std::string_view text, BankHandler& handler) {
    try {
        return nlohmann::json::sax_parse(text, &handler, nlohmann::json::input_format_t::json,
                                         true);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

std::optional<PresetBank> PresetBank::parse(std::string_view text) {
    // The JSON library skips a byte-order mark, and takes a NUL byte for the end of the input;
    // the bank file allows neither (a NUL is no white space, nor allowed raw in a string).
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    if (std::memchr(text.data(), '\0', text.size()) != nullptr) return std::nullopt;
    BankHandler check(false);
    if (!run(text, check)) return std::nullopt;
    BankHandler reader(true);
    if (!run(text, reader)) return std::nullopt;
    return std::move(reader.bank);
}

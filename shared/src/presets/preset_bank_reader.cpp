// Reads the bank file. The whole file is taken or nothing: any breach of the rules gives no bank.
// The handler checks the rules as the values stream past and keeps only what the bank holds: a
// skipped value is only checked to be JSON, whatever it holds, and a file is checked whole before
// any preset is built, so a rejected file costs no more than its own text.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "presets/json_events.h"
#include "presets/preset_bank.h"

namespace {

using json_events::NumberToken;
using json_events::StringToken;

enum class Kind { Null, Bool, Number, String, Object, Array };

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

// A JSON number rounded to the nearest f32; none when it lies beyond the f32 range.
std::optional<float> f32_from_text(std::string_view text) {
    float f = 0.0f;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, f);
    // An overflowing literal has no f32; an underflow to zero is still a number.
    if (res.ec == std::errc::result_out_of_range) {
        const double d = std::strtod(std::string(text).c_str(), nullptr);
        if (std::abs(d) > 1.0) return std::nullopt;
        return std::signbit(d) ? -0.0f : 0.0f;
    }
    if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
    return f;
}

class BankHandler : public json_events::Handler {
  public:
    // With keep false the rules are checked and nothing is stored.
    explicit BankHandler(bool keep) : keep_(keep) {}
    PresetBank bank;

    bool null() override { return scalar(Kind::Null); }
    bool boolean(bool v) override {
        bool_ = v;
        return scalar(Kind::Bool);
    }
    bool number(const NumberToken& n) override {
        number_ = &n;
        return scalar(Kind::Number);
    }
    bool string(const StringToken& v) override {
        string_ = &v;
        return scalar(Kind::String);
    }
    bool start_object() override { return open(Kind::Object); }
    bool start_array() override { return open(Kind::Array); }
    bool key(const StringToken& k) override {
        if (skip_depth_ > 0) return true;
        return on_key(k);
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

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
    bool known_key(const StringToken& k, const Known (&known)[n]) {
        Open& top = stack_.back();
        top.next = Slot::Skip;
        for (std::size_t i = 0; i < n; ++i) {
            if (!k.equals(known[i].key)) continue;
            const unsigned bit = 1u << i;
            if (top.seen & bit) return false;
            top.seen |= bit;
            top.next = known[i].slot;
        }
        return true;
    }

    // The slot of the value after key `k`; false when the key breaks the rules.
    bool on_key(const StringToken& k) {
        Open& top = stack_.back();
        switch (top.frame) {
            case Frame::TopObject:
                return known_key(k, top_keys);
            case Frame::PresetObject:
                return known_key(k, preset_keys);
            case Frame::StateObject:
                return known_key(k, state_keys);
            case Frame::Params:
                if (keep_) param_id_ = k.decode();
                top.next = Slot::Tagged;
                return true;
            case Frame::Tagged:
                if (top.count++ > 0) return false;  // exactly one member
                top.next = k.equals("f32")      ? Slot::F32
                           : k.equals("i32")    ? Slot::I32
                           : k.equals("bool")   ? Slot::Bool
                           : k.equals("string") ? Slot::String
                                                : Slot::Error;
                return top.next != Slot::Error;
            case Frame::Fields:
                if (keep_) field_key_ = k.decode();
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
                if (keep_) preset_.name = string_->decode();
                return true;
            case Slot::Version:
                if (kind != Kind::String) return false;
                if (keep_) preset_.state.version = string_->decode();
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
                if (keep_) value_ = string_->decode();
                return true;
            case Slot::Field:
                if (kind != Kind::String) return false;
                if (keep_) preset_.state.fields[field_key_] = string_->decode();
                return true;
            default:
                return false;
        }
    }

    bool take_f32(Kind kind) {
        if (kind != Kind::Number) return false;
        const auto f = f32_from_text(number_->text);
        if (!f) return false;
        value_ = *f;
        return true;
    }

    bool take_i32(Kind kind) {
        if (kind != Kind::Number || !number_->integer) return false;
        std::int32_t n = 0;
        const std::string_view text = number_->text;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), n);
        if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
        value_ = n;
        return true;
    }

    // The bank's own frames nest six deep at the most; a skipped value is only counted.
    bool open(Kind kind) {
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
    const NumberToken* number_ = nullptr;
    const StringToken* string_ = nullptr;
    // The preset being read.
    Preset preset_;
    std::string param_id_;
    std::string field_key_;
    fw::TaggedValue value_;
};

}  // namespace

std::optional<PresetBank> PresetBank::parse(std::string_view text) {
    BankHandler check(false);
    if (!json_events::read(text, check)) return std::nullopt;
    BankHandler reader(true);
    if (!json_events::read(text, reader)) return std::nullopt;
    return std::move(reader.bank);
}

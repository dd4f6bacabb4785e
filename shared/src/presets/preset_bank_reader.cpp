// Reads the bank file. The whole file is taken or nothing: any breach of the rules gives no bank.
// The SAX pass builds a small tree that keeps key order, duplicates and each number's text, which
// the rules need (a repeated "presets" key is an error; an "f32" is read from its text).
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "presets/preset_bank.h"

namespace {

constexpr std::size_t max_depth = 64;

struct Node {
    enum class Kind {
        Null,
        Bool,
        Integer,
        Unsigned,
        Float,
        String,
        Object,
        Array
    } kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsigned_value = 0;
    std::string text;  // string value, or a float's literal text
    std::vector<std::pair<std::string, Node>> members;
    std::vector<Node> elements;
};

class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
  public:
    std::optional<Node> root;

    bool null() override { return add(Node{}); }
    bool boolean(bool v) override {
        Node n;
        n.kind = Node::Kind::Bool;
        n.boolean = v;
        return add(std::move(n));
    }
    bool number_integer(number_integer_t v) override {
        Node n;
        n.kind = Node::Kind::Integer;
        n.integer = v;
        return add(std::move(n));
    }
    bool number_unsigned(number_unsigned_t v) override {
        Node n;
        n.kind = Node::Kind::Unsigned;
        n.unsigned_value = v;
        return add(std::move(n));
    }
    bool number_float(number_float_t, const string_t& s) override {
        Node n;
        n.kind = Node::Kind::Float;
        n.text = s;
        return add(std::move(n));
    }
    bool string(string_t& v) override {
        Node n;
        n.kind = Node::Kind::String;
        n.text = std::move(v);
        return add(std::move(n));
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Node::Kind::Object); }
    bool key(string_t& k) override {
        stack_.back()->members.emplace_back(std::move(k), Node{});
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Node::Kind::Array); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    std::vector<Node*> stack_;

    Node* slot() {
        if (stack_.empty()) {
            root.emplace();
            return &*root;
        }
        Node* top = stack_.back();
        if (top->kind == Node::Kind::Object) return &top->members.back().second;
        top->elements.emplace_back();
        return &top->elements.back();
    }
    bool add(Node n) {
        *slot() = std::move(n);
        return true;
    }
    bool open(Node::Kind kind) {
        if (stack_.size() >= max_depth) return false;
        Node* n = slot();
        n->kind = kind;
        stack_.push_back(n);
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }
};

// The one member called `key`, or nothing when it is missing or repeated.
const Node* only_member(const Node& object, std::string_view key) {
    const Node* found = nullptr;
    for (const auto& [k, v] : object.members) {
        if (k != key) continue;
        if (found) return nullptr;
        found = &v;
    }
    return found;
}

std::optional<fw::TaggedValue> read_tagged(const Node& n) {
    if (n.kind != Node::Kind::Object || n.members.size() != 1) return std::nullopt;
    const auto& [tag, v] = n.members.front();
    if (tag == "f32") {
        switch (v.kind) {
            case Node::Kind::Integer:
                return static_cast<float>(v.integer);
            case Node::Kind::Unsigned:
                return static_cast<float>(v.unsigned_value);
            case Node::Kind::Float: {
                float f = 0.0f;
                const char* end = v.text.data() + v.text.size();
                const auto res = std::from_chars(v.text.data(), end, f);
                // An overflowing literal has no f32; an underflow to zero is still a number.
                if (res.ec == std::errc::result_out_of_range) {
                    if (std::abs(std::strtod(v.text.c_str(), nullptr)) > 1.0) return std::nullopt;
                    return std::signbit(std::strtod(v.text.c_str(), nullptr)) ? -0.0f : 0.0f;
                }
                if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
                return f;
            }
            default:
                return std::nullopt;
        }
    }
    if (tag == "i32") {
        if (v.kind == Node::Kind::Integer &&
            v.integer >= std::numeric_limits<std::int32_t>::min() &&
            v.integer <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(v.integer);
        if (v.kind == Node::Kind::Unsigned &&
            v.unsigned_value <=
                static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return static_cast<std::int32_t>(v.unsigned_value);
        return std::nullopt;
    }
    if (tag == "bool") {
        if (v.kind != Node::Kind::Bool) return std::nullopt;
        return v.boolean;
    }
    if (tag == "string") {
        if (v.kind != Node::Kind::String) return std::nullopt;
        return v.text;
    }
    return std::nullopt;
}

std::optional<fw::SavedState> read_state(const Node& n) {
    const Node* version = nullptr;
    const Node* params = nullptr;
    const Node* fields = nullptr;
    if (n.kind == Node::Kind::Object) {
        int version_count = 0;
        for (const auto& [k, v] : n.members)
            if (k == "version") ++version_count;
        if (version_count > 1) return std::nullopt;
        version = version_count == 1 ? only_member(n, "version") : nullptr;
        params = only_member(n, "params");
        fields = only_member(n, "fields");
    } else if (n.kind == Node::Kind::Array && n.elements.size() == 3) {
        version = &n.elements[0];
        params = &n.elements[1];
        fields = &n.elements[2];
    } else {
        return std::nullopt;
    }
    if (!params || !fields) return std::nullopt;
    fw::SavedState state;
    if (version) {
        if (version->kind != Node::Kind::String) return std::nullopt;
        state.version = version->text;
    }
    if (params->kind != Node::Kind::Object || fields->kind != Node::Kind::Object)
        return std::nullopt;
    for (const auto& [id, v] : params->members) {
        auto value = read_tagged(v);
        if (!value) return std::nullopt;
        state.params[id] = std::move(*value);  // a repeated id keeps its later value
    }
    for (const auto& [key, v] : fields->members) {
        if (v.kind != Node::Kind::String) return std::nullopt;
        state.fields[key] = v.text;
    }
    return state;
}

std::optional<Preset> read_preset(const Node& n) {
    const Node* name = nullptr;
    const Node* state = nullptr;
    if (n.kind == Node::Kind::Object) {
        name = only_member(n, "name");
        state = only_member(n, "state");
    } else if (n.kind == Node::Kind::Array && n.elements.size() == 2) {
        name = &n.elements[0];
        state = &n.elements[1];
    }
    if (!name || !state || name->kind != Node::Kind::String) return std::nullopt;
    auto s = read_state(*state);
    if (!s) return std::nullopt;
    return Preset{name->text, std::move(*s)};
}

}  // namespace

std::optional<PresetBank> PresetBank::parse(std::string_view text) {
    // The JSON library skips a byte-order mark; the bank file does not allow one.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    TreeBuilder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
    } catch (const nlohmann::json::exception&) {
        ok = false;
    }
    if (!ok || !builder.root) return std::nullopt;
    const Node& top = *builder.root;
    const Node* list = nullptr;
    if (top.kind == Node::Kind::Object)
        list = only_member(top, "presets");
    else if (top.kind == Node::Kind::Array && top.elements.size() == 1)
        list = &top.elements[0];
    if (!list || list->kind != Node::Kind::Array) return std::nullopt;
    PresetBank bank;
    for (const auto& element : list->elements) {
        auto preset = read_preset(element);
        if (!preset) return std::nullopt;
        bank.presets.push_back(std::move(*preset));
    }
    return bank;
}

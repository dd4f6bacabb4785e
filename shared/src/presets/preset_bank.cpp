#include "presets/preset_bank.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at s[i]; returns its byte length (1 for a stray byte).
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = b0 < 0x80           ? 1
                      : (b0 >> 5) == 0x6  ? 2
                      : (b0 >> 4) == 0xE  ? 3
                      : (b0 >> 3) == 0x1E ? 4
                                          : 1;
    if (i + len > s.size()) len = 1;
    if (len == 1) {
        out = b0;
        return 1;
    }
    char32_t c = b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out = c;
    return len;
}

void append_string(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void indent(std::string& out, int level) {
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

void append_state(std::string& out, const fw::SavedState& state, int level) {
    out += "{\n";
    indent(out, level + 1);
    out += "\"version\": ";
    append_string(out, state.version);
    out += ",\n";
    indent(out, level + 1);
    out += "\"params\": ";
    // A non-finite float would make the whole file unreadable: such an entry is left out.
    std::vector<const std::pair<const std::string, fw::TaggedValue>*> params;
    for (const auto& entry : state.params) {
        if (const auto* f = std::get_if<float>(&entry.second); f && !std::isfinite(*f)) continue;
        params.push_back(&entry);
    }
    if (params.empty()) {
        out += "{}";
    } else {
        out += "{\n";
        for (std::size_t i = 0; i < params.size(); ++i) {
            const auto& [id, value] = *params[i];
            indent(out, level + 2);
            append_string(out, id);
            out += ": {\n";
            indent(out, level + 3);
            append_string(out, fw::tag_name(value));
            out += ": ";
            if (const auto* f = std::get_if<float>(&value))
                out += format_f32(*f);
            else if (const auto* n = std::get_if<std::int32_t>(&value))
                out += std::to_string(*n);
            else if (const auto* b = std::get_if<bool>(&value))
                out += *b ? "true" : "false";
            else
                append_string(out, std::get<std::string>(value));
            out += '\n';
            indent(out, level + 2);
            out += i + 1 < params.size() ? "},\n" : "}\n";
        }
        indent(out, level + 1);
        out += '}';
    }
    out += ",\n";
    indent(out, level + 1);
    out += "\"fields\": ";
    if (state.fields.empty()) {
        out += "{}";
    } else {
        out += "{\n";
        std::size_t i = 0;
        for (const auto& [key, value] : state.fields) {
            indent(out, level + 2);
            append_string(out, key);
            out += ": ";
            append_string(out, value);
            out += ++i < state.fields.size() ? ",\n" : "\n";
        }
        indent(out, level + 1);
        out += '}';
    }
    out += '\n';
    indent(out, level);
    out += '}';
}

enum class FileState { Missing, Readable, Unreadable };

// Takes in the presets of `theirs` as PresetBank::write describes. A name held twice is
// matched occurrence by occurrence.
void take_in(PresetBank& bank, std::vector<Preset> theirs) {
    struct Held {
        std::vector<std::size_t> at;
        std::size_t matched = 0;
    };
    std::unordered_map<std::string, Held> held;
    for (std::size_t i = 0; i < bank.presets.size(); ++i)
        held[bank.presets[i].name].at.push_back(i);
    const std::unordered_set<std::string> saved_here(bank.unwritten.begin(), bank.unwritten.end());
    for (Preset& p : theirs) {
        Held& h = held[p.name];
        if (h.matched == h.at.size()) {
            bank.presets.push_back(std::move(p));
            continue;
        }
        const std::size_t i = h.at[h.matched++];
        if (!saved_here.contains(p.name)) bank.presets[i].state = std::move(p.state);
    }
}

std::size_t digest(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

// Takes in the file at `target` (no link) when its text changed since the bank last saw it.
FileState take_in_changes(PresetBank& bank, const std::filesystem::path& target) {
    bank_file::Read read = bank_file::read_regular_file(target);
    if (read.result == bank_file::Read::Result::Missing) return FileState::Missing;
    if (read.result != bank_file::Read::Result::Read) return FileState::Unreadable;
    const std::size_t seen = digest(read.text);
    if (bank.text_seen == seen) return FileState::Readable;
    std::optional<PresetBank> theirs = PresetBank::parse(read.text);
    if (!theirs) return FileState::Unreadable;
    read.text = {};
    take_in(bank, std::move(theirs->presets));
    bank.text_seen = seen;
    return FileState::Readable;
}

// The file a save replaces: what the links at `path` name when that is a regular file or nothing
// yet. Anything else a link names (a device, a FIFO, a folder) is not the bank's to move or
// replace: the link itself is then the bank's path, and is set aside like any unreadable file.
std::filesystem::path file_to_replace(const std::filesystem::path& path) {
    std::filesystem::path target = bank_file::resolve_links(path);
    std::error_code ec;
    const auto type = std::filesystem::status(target, ec).type();
    if (type == std::filesystem::file_type::regular ||
        type == std::filesystem::file_type::not_found)
        return target;
    return path;
}

}  // namespace

std::string_view trim_unicode(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        char32_t c;
        const std::size_t len = decode_at(s, begin, c);
        if (!is_white_space(c)) break;
        begin += len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        char32_t c;
        decode_at(s, start, c);
        if (!is_white_space(c)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::string format_f32(float value) {
    if (!std::isfinite(value)) return "null";
    if (value == 0.0f) return std::signbit(value) ? "-0.0" : "0.0";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string sign;
    if (sci.front() == '-') {
        sign = "-";
        sci.remove_prefix(1);
    }
    const std::size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.') digits += c;
    int exp10 = 0;
    const auto exp_text = sci.substr(e_pos + 1);
    std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0),
                    exp_text.data() + exp_text.size(), exp10);
    std::string out = sign;
    if (exp10 >= -6 && exp10 <= 12) {
        if (exp10 < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exp10 - 1), '0');
            out += digits;
        } else {
            const auto int_len = static_cast<std::size_t>(exp10) + 1;
            if (digits.size() <= int_len) {
                out += digits;
                out.append(int_len - digits.size(), '0');
                out += ".0";
            } else {
                out += digits.substr(0, int_len);
                out += '.';
                out += digits.substr(int_len);
            }
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += exp10 < 0 ? "e-" : "e+";
        out += std::to_string(exp10 < 0 ? -exp10 : exp10);
    }
    return out;
}

std::filesystem::path preset_bank_path() {
    const std::filesystem::path in_config =
        std::filesystem::path("Tarvex") / "Moskel Jorl Zorp" / "presets.json";
    if (const char* appdata = std::getenv("APPDATA")) return appdata / in_config;
    // The XDG base-directory rules: a relative XDG_CONFIG_HOME is ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config && std::filesystem::path(config).is_absolute())
        return config / in_config;
    if (const char* home = std::getenv("HOME"); home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / ".config" / in_config;
    return "moskel_jorl_zorp_presets.json";
}

PresetBank PresetBank::load(const std::filesystem::path& path) {
    try {
        bank_file::Read read = bank_file::read_regular_file(path);
        if (read.result != bank_file::Read::Result::Read) return {};
        std::optional<PresetBank> bank = parse(read.text);
        if (!bank) return {};
        bank->text_seen = digest(read.text);
        return std::move(*bank);
    } catch (const std::exception&) {
        return {};  // out of memory, most likely: the editor opens without user presets
    }
}

std::vector<std::string> PresetBank::names() const {
    std::vector<std::string> out;
    out.reserve(presets.size());
    for (const auto& p : presets)
        out.push_back(p.name);
    return out;
}

std::string PresetBank::next_default_name() const {
    for (std::int32_t n = 1;; ++n) {
        std::string candidate = "Preset " + std::to_string(n);
        bool taken = false;
        for (const auto& p : presets)
            taken = taken || p.name == candidate;
        if (!taken) return candidate;
    }
}

void PresetBank::save_preset(std::string_view name, fw::SavedState state) {
    const std::string_view trimmed = trim_unicode(name);
    if (trimmed.empty()) return;
    if (std::find(unwritten.begin(), unwritten.end(), trimmed) == unwritten.end())
        unwritten.emplace_back(trimmed);
    for (auto& p : presets) {
        if (p.name == trimmed) {
            p.state = std::move(state);
            return;
        }
    }
    presets.push_back(Preset{std::string(trimmed), std::move(state)});
}

std::string PresetBank::to_text() const {
    std::string out = "{\n  \"presets\": ";
    if (presets.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (std::size_t i = 0; i < presets.size(); ++i) {
            out += "    {\n      \"name\": ";
            append_string(out, presets[i].name);
            out += ",\n      \"state\": ";
            append_state(out, presets[i].state, 3);
            out += i + 1 < presets.size() ? "\n    },\n" : "\n    }\n";
        }
        out += "  ]";
    }
    out += "\n}";
    return out;
}

std::expected<void, std::string> PresetBank::write(const std::filesystem::path& path,
                                                   const std::function<void(PresetBank&)>& change) {
    bool changed = false;
    try {
        const std::filesystem::path target = file_to_replace(path);
        bank_file::create_folders(target);
        const bank_file::FolderLock lock(target);
        if (lock.turn() == bank_file::FolderLock::Turn::TimedOut) {
            changed = true;
            if (change) change(*this);
            return std::unexpected("another save held the folder's lock for " +
                                   std::to_string(bank_file::lock_wait_limit().count()) + " ms");
        }
        if (lock.turn() == bank_file::FolderLock::Turn::Locked)
            bank_file::remove_stale_temporaries(target);
        const FileState file = take_in_changes(*this, target);
        changed = true;
        if (change) change(*this);
        if (file == FileState::Unreadable && !bank_file::keep_aside(target))
            return std::unexpected("the unreadable file in its place could not be moved aside");
        const std::string text = to_text();
        const auto written = bank_file::replace(target, text);
        if (!written) return std::unexpected(written.error());
        text_seen = digest(text);
        unwritten.clear();
        return {};
    } catch (const std::exception& e) {
        // What the caller stores stays in memory for the next save, whatever became of this one.
        if (!changed && change) {
            try {
                change(*this);
            } catch (const std::exception&) {
                // Out of memory again: the failure below is all the caller can be told.
            }
        }
        return std::unexpected(std::string(e.what()));
    }
}

/*
 * Keeps the user's presets in memory and merges them with a file that another writer may have
 * changed. Saves first touch only memory: each is numbered and noted in `unwritten`, and write()
 * later uses those notes to decide whose copy of a name wins. write() holds the folder's lock
 * across reading, merging and replacing the file, but takes the caller's mutex only for the short
 * steps that touch the bank. The text helpers fix the exact output, whose digest in `text_seen`
 * tells a later write whether the file has changed since.
 */
#include "presets/preset_bank.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace {

// The code points are those with the Unicode White_Space property. The zero-width space U+200B
// lacks it, so the range that starts at 0x2000 stops at 0x200A.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at s[i]; returns its byte length (1 for a stray byte).
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out) {
    // `i` must be below s.size(), as this read is not checked. The number of leading one bits in
    // the first byte gives the sequence length.
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = b0 < 0x80           ? 1
                      : (b0 >> 5) == 0x6  ? 2
                      : (b0 >> 4) == 0xE  ? 3
                      : (b0 >> 3) == 0x1E ? 4
                                          : 1;
    // A sequence cut short by the end of `s` counts as one byte, which keeps the loop below from
    // reading past the end.
    if (i + len > s.size()) len = 1;
    if (len == 1) {
        out = b0;
        return 1;
    }
    // The mask drops the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For E2 80
    // 83 this leaves 0x02, and the loop then makes 0x80 and finally 0x2003, the em space.
    char32_t c = b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out = c;
    return len;
}

void append_string(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the `c < 0x20` test
        // below. As unsigned they reach the last branch, so UTF-8 text is written unescaped.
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

// `level` is the depth of the line holding the opening brace, which the caller has already
// indented; the closing brace returns to that depth. No newline follows it, so the caller decides
// what comes next.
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
    // The entries to write are gathered first because the comma after each depends on whether
    // another follows. Testing against the size of state.params instead would leave a trailing
    // comma when the last entry is dropped. The pointers stay good since `state` is not changed
    // here.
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
            // Each value is wrapped in an object with its type as the one key, such as {"f32":
            // 0.5}. parse() accepts exactly one member there, and only the tags f32, i32, bool and
            // string.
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

// "Preset N" for the smallest N >= 1 that `taken` does not hold.
std::string free_default_name(const std::function<bool(const std::string&)>& taken) {
    for (std::int32_t n = 1;; ++n) {
        std::string candidate = "Preset " + std::to_string(n);
        if (!taken(candidate)) return candidate;
    }
}

// Takes in the presets of `theirs` as PresetBank::write describes: as if this bank's presets that
// the file had took in the file's, and what was saved here as new since were saved after that.
// A name held twice is matched occurrence by occurrence.
void take_in(PresetBank& bank, std::vector<Preset> theirs) {
    std::unordered_map<std::string, std::size_t> unwritten;  // name to its entry
    // Maps to indexes, not pointers, and keeps the names as they were before any renaming below.
    for (std::size_t i = 0; i < bank.unwritten.size(); ++i)
        unwritten.emplace(bank.unwritten[i].name, i);
    const auto new_here = [&](const std::string& name) {
        const auto found = unwritten.find(name);
        return found != unwritten.end() && bank.unwritten[found->second].appended;
    };
    std::vector<Preset> mine;
    std::vector<Preset> kept;
    // Splits off the presets the file has not had yet, so that what the other writer added can go
    // in ahead of them. Both parts keep their order.
    for (Preset& p : bank.presets)
        (new_here(p.name) ? mine : kept).push_back(std::move(p));
    bank.presets = std::move(kept);

    struct Held {
        std::vector<std::size_t> at;
        std::size_t matched = 0;
    };
    std::unordered_map<std::string, Held> held;
    for (std::size_t i = 0; i < bank.presets.size(); ++i)
        held[bank.presets[i].name].at.push_back(i);
    for (Preset& p : theirs) {
        // A name the bank lacks gets an empty entry here, so the test below holds at once and the
        // preset is appended. With two presets "A" here and three in the file, the first two pair
        // up in order and the third is added.
        Held& h = held[p.name];
        if (h.matched == h.at.size()) {
            h.at.push_back(bank.presets.size());
            ++h.matched;
            bank.presets.push_back(std::move(p));
            bank.taken_in.added = true;
            continue;
        }
        const std::size_t i = h.at[h.matched++];
        // Any unwritten save of the name keeps this bank's state. A preset held here but absent
        // from the file is not removed.
        if (!unwritten.contains(p.name)) bank.presets[i].state = std::move(p.state);
    }

    std::unordered_set<std::string> names;
    for (const Preset& p : bank.presets)
        names.insert(p.name);
    // The names still waiting in `mine` count as taken too; otherwise a new default name could
    // collide with a preset that is placed later in the loop.
    for (const Preset& p : mine)
        names.insert(p.name);
    for (Preset& p : mine) {
        const auto at = held.find(p.name);
        if (at == held.end() || at->second.at.empty()) {
            bank.presets.push_back(std::move(p));
            continue;
        }
        PresetBank::Unwritten& u = bank.unwritten[unwritten.at(p.name)];
        if (!u.chosen) {
            // The same name typed in both editors: the later save wins, in the file's place.
            bank.presets[at->second.at.front()].state = std::move(p.state);
            // The preset now sits in the file's place, so a later merge must treat it as one the
            // file has. The entry itself stays, and keeps this state ahead of the file's until a
            // write succeeds.
            u.appended = false;
            continue;
        }
        // If both writers picked "Preset 1", the file's keeps it and this one becomes "Preset 2",
        // or the next number free in both sets.
        std::string name =
            free_default_name([&names](const std::string& n) { return names.contains(n); });
        names.insert(name);
        bank.taken_in.renamed.emplace_back(p.name, name);
        // The note must follow the rename: new_here() finds presets by name, so under the old name
        // this one would no longer count as new at the next merge.
        u.name = name;
        p.name = std::move(name);
        bank.presets.push_back(std::move(p));
    }
}

// std::hash promises equal results only within one run of the program. That is enough for
// `text_seen`, which lives in memory, but the value must not be stored in a file.
std::size_t digest(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

// The file a save replaces: what the links at `path` name when that is a regular file or nothing
// yet. Anything else a link names (a device, a FIFO, a folder) is not the bank's to move or
// replace: the link itself is then the bank's path, and is set aside like any unreadable file.
std::filesystem::path file_to_replace(const std::filesystem::path& path) {
    std::filesystem::path target = bank_file::resolve_links(path);
    std::error_code ec;
    // The error_code overload reports failure through the type instead of throwing. A status that
    // cannot be determined is neither of the two types below, so `path` itself is returned.
    const auto type = std::filesystem::status(target, ec).type();
    if (type == std::filesystem::file_type::regular ||
        type == std::filesystem::file_type::not_found)
        return target;
    return path;
}

}  // namespace

// The result is a view into the caller's text and is valid only as long as that text. A string of
// nothing but white space gives an empty view.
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
        // Continuation bytes have the form 10xxxxxx. For a trailing no-break space, C2 A0, this
        // steps from A0 back to C2, so the pair is decoded and cut as one character.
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
    // JSON has no notation for infinity or NaN. append_state() drops such params before calling
    // this.
    if (!std::isfinite(value)) return "null";
    if (value == 0.0f) return std::signbit(value) ? "-0.0" : "0.0";
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back to the same float. The
    // code below only rearranges them: -125 arrives as "-1.25e+02" and splits into sign "-",
    // digits "125" and exponent 2.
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
    // from_chars does not accept a leading plus sign, so it is skipped; a minus is read as part of
    // the number.
    std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0),
                    exp_text.data() + exp_text.size(), exp10);
    std::string out = sign;
    // Exponents from -6 to 12 are written out in full: 0.0015 has digits "15" and exponent -3,
    // giving "0.", two zeros and "15". With exponent 3, "12345" becomes "1234.5", and 100 is
    // padded to "100.0".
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
        // Outside that range the exponent loses its zero padding and a lone digit gets no
        // fraction: "1.5e-7", "1e+13".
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
    // This must stay relative, since joining an absolute path with `/` would discard the folder in
    // front of it.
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
        // Lets the first write skip parsing when the file is unchanged. The empty banks returned
        // above leave `text_seen` unset, so the next write examines the file anew, and moves it
        // aside if it does not parse.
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
    return free_default_name([this](const std::string& name) {
        return std::any_of(presets.begin(), presets.end(),
                           [&name](const Preset& p) { return p.name == name; });
    });
}

PresetBank::Unwritten& PresetBank::note_save(std::string_view name, bool appended) {
    ++saves;
    for (Unwritten& u : unwritten)
        if (u.name == name) {
            // A repeated save moves only `last_save`. `first_save` and both flags stay, so a
            // preset added and then overwritten before any write still counts as new to the file.
            u.last_save = saves;
            return u;
        }
    // The reference returned points into the vector and is good only until `unwritten` next
    // changes.
    return unwritten.emplace_back(Unwritten{std::string(name), saves, saves, appended, false});
}

void PresetBank::save_preset(std::string_view name, fw::SavedState state) {
    const std::string_view trimmed = trim_unicode(name);
    if (trimmed.empty()) return;
    for (auto& p : presets) {
        if (p.name == trimmed) {
            p.state = std::move(state);
            note_save(trimmed, false);
            return;
        }
    }
    presets.push_back(Preset{std::string(trimmed), std::move(state)});
    note_save(trimmed, true);
}

std::string PresetBank::save_under_default_name(fw::SavedState state) {
    std::string name = next_default_name();
    presets.push_back(Preset{name, std::move(state)});
    note_save(name, true).chosen = true;
    return name;
}

// The text ends at the closing brace with no newline. Any change to this layout changes the
// digest, and with it what other banks sharing the file see as new text.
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

// Runs in three stages: wait for the folder's lock, merge and build the text under the guard, then
// replace the file with the guard released. Other threads may save during the first and last
// stages, so the guard must not be held by the caller on entry.
std::expected<void, std::string> PresetBank::write(const std::filesystem::path& path,
                                                   const std::function<void(PresetBank&)>& change,
                                                   const BankTurn& turn) {
    using Clock = std::chrono::steady_clock;
    std::mutex unshared;
    std::mutex& guard = turn.guard ? *turn.guard : unshared;
    bool changed = false;
    const auto run_change = [&] {  // with the guard held
        // Set before the call, so `change` runs at most once even if it throws and the handler
        // below comes through fail().
        if (changed) return;
        changed = true;
        if (change) change(*this);
    };
    // Takes the guard itself, so it may be called only where the guard is not held; locking a
    // std::mutex twice in one thread is undefined.
    const auto fail = [&](std::string why) {
        const std::lock_guard hold(guard);
        run_change();
        return std::unexpected(std::move(why));
    };
    try {
        const std::filesystem::path target = file_to_replace(path);
        bank_file::create_folders(target);
        const Clock::time_point start = Clock::now();
        const auto give_up_at = [&] {
            return turn.give_up_at ? turn.give_up_at() : start + bank_file::lock_wait_limit();
        };
        std::optional<bank_file::FolderLock> lock;
        for (;;) {
            // Rounding up turns a remaining 0.4 ms into a wait of 1 ms rather than zero. The
            // slices of at most 100 ms apply only when the caller supplies a deadline, which may
            // move between them.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(give_up_at() - Clock::now());
            const auto wait =
                std::max(std::chrono::milliseconds(0),
                         turn.give_up_at ? std::min(left, std::chrono::milliseconds(100)) : left);
            // A wait given up is taken over by the next one, with its place in the queue.
            lock.emplace(target, wait);
            if (lock->turn() != bank_file::FolderLock::Turn::TimedOut) break;
            if (Clock::now() >= give_up_at()) {
                const auto waited = std::chrono::round<std::chrono::milliseconds>(
                    std::max(give_up_at() - start, Clock::duration(0)));
                return fail("another save held the folder's lock for " +
                            std::to_string(waited.count()) + " ms");
            }
        }
        // A turn that is neither Locked nor TimedOut still goes on to save, but leaves temporaries
        // alone, as one could belong to a save in progress.
        if (lock->turn() == bank_file::FolderLock::Turn::Locked)
            bank_file::remove_stale_temporaries(target);

        bank_file::Read read = bank_file::read_regular_file(target);
        if (read.result == bank_file::Read::Result::Failed)
            return fail("the bank file could not be read: " + read.error);
        bool unreadable = read.result == bank_file::Read::Result::NotAFile;
        std::optional<PresetBank> theirs;
        std::optional<std::size_t> seen;
        if (read.result == bank_file::Read::Result::Read) {
            seen = digest(read.text);
            bool new_text = false;
            {
                const std::lock_guard hold(guard);
                // An equal digest means the bank already reflects this text, so parsing and
                // merging are skipped.
                new_text = text_seen != seen;
            }
            if (new_text) {
                theirs = parse(read.text);
                unreadable = !theirs;
            }
            read.text = {};
        }
        if (unreadable && !bank_file::keep_aside(target))
            return fail("the unreadable file in its place could not be moved aside");

        std::string text;
        std::uint64_t covered = 0;
        {
            const std::lock_guard hold(guard);
            // Cleared on each turn that gets this far, before the merge fills it, so `change` sees
            // only the additions and renames of this turn.
            taken_in = {};
            if (theirs) {
                take_in(*this, std::move(theirs->presets));
                // Recorded before the file is written: if the replacement fails, these presets are
                // already in the bank and need not be merged again.
                text_seen = seen;
            }
            // Follows the merge so that a default name picked in `change` avoids the names just
            // taken in, and precedes to_text() so that its saves are in the text.
            run_change();
            text = to_text();
            covered = saves;
        }
        theirs.reset();
        const auto written = bank_file::replace(target, text);
        // fail() is not needed here, as `change` has already run. `unwritten` is untouched, so the
        // next write still knows which saves are pending.
        if (!written) return std::unexpected(written.error());
        const std::size_t now_seen = digest(text);
        const std::lock_guard hold(guard);
        text_seen = now_seen;
        // Saves since the text was built stay unwritten; a name the file now holds is no longer
        // new to it.
        std::erase_if(unwritten, [covered](const Unwritten& u) { return u.last_save <= covered; });
        for (Unwritten& u : unwritten)
            if (u.first_save <= covered) u.appended = u.chosen = false;
        return {};
    } catch (const std::exception& e) {
        // What the caller stores stays in memory for the next save, whatever became of this one.
        try {
            // Unwinding has already released the guard and the folder's lock, so fail() can take
            // the guard again.
            return fail(e.what());
        } catch (const std::exception&) {
            // Out of memory again: the failure below is all the caller can be told.
        }
        return std::unexpected(std::string(e.what()));
    }
}

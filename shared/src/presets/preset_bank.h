// The user's preset bank: an ordered list of named saved states, kept in one JSON file.
// The file's exact text is fixed (pretty form, key order, number formats), so files written by
// other versions keep loading. A bank file is never lost: saves go through a temporary file, and
// an existing file whose text does not load is moved aside before it would be replaced. Two editors
// may share the file: before a save, what the other one wrote since is taken in, not overwritten.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/saved_state.h"
#include "presets/bank_file.h"

struct Preset {
    std::string name;
    fw::SavedState state;

    friend bool operator==(const Preset&, const Preset&) = default;
};

// How a bank's write shares the bank with other threads.
struct BankTurn {
    // Held whenever the write reads or changes the bank, never while it waits for the folder's
    // lock or writes the file.
    std::mutex* guard = nullptr;
    // When to stop waiting for the folder's lock, asked again every 100 ms; by default
    // bank_file::lock_wait_limit() from the start of the write.
    std::function<std::chrono::steady_clock::time_point()> give_up_at;
};

struct PresetBank {
    std::vector<Preset> presets;
    // A digest of the file's text as this bank last read or wrote it (a rewrite by another
    // writer can leave the same size, time and even inode number).
    std::optional<std::size_t> text_seen;
    // A name saved here since the file last took this bank's text.
    struct Unwritten {
        std::string name;
        std::uint64_t first_save = 0;  // the saves (numbered in `saves`) that stored it first
        std::uint64_t last_save = 0;   // ... and last
        bool appended = false;  // a preset new to the file, which goes after what others added
        bool chosen = false;    // a default name picked here: another writer's claim comes first
    };
    std::vector<Unwritten> unwritten;
    std::uint64_t saves = 0;
    // What the last turn of write took in from another writer's file: whether presets came in,
    // and the default names picked here that the other writer had taken (old, new).
    struct TakenIn {
        bool added = false;
        std::vector<std::pair<std::string, std::string>> renamed;
    } taken_in;

    // [any thread] Never fails: a missing, unreadable or invalid file, or one too large for the
    // memory left, gives the empty bank.
    static PresetBank load(const std::filesystem::path& path);
    // [any thread] The bank from the text, or nothing when the text breaks the file's rules.
    static std::optional<PresetBank> parse(std::string_view text);

    std::vector<std::string> names() const;
    // "Preset N" for the smallest N >= 1 that no preset carries.
    std::string next_default_name() const;
    // Trims Unicode white space; an empty result stores nothing. An existing name (byte for byte)
    // keeps its place and takes the new state; a new one is appended.
    void save_preset(std::string_view name, fw::SavedState state);
    // Stores the state under next_default_name() and gives that name. Should another writer have
    // saved that name to the file meanwhile, the next write gives this preset the next free one
    // (noted in taken_in).
    std::string save_under_default_name(fw::SavedState state);
    // The whole file text.
    std::string to_text() const;
    // [any thread] When the file's text changed since this bank last read or wrote it, takes in
    // what another writer put there first: its state of a name this bank holds replaces this
    // bank's copy, unless that name was saved here since (the later save wins); its presets of
    // names this bank lacks come after this bank's presets that the file had, and the presets
    // saved here as new since come after them (a default name picked here that the file now
    // holds is picked anew). Then runs `change` on the bank, then replaces the file whole
    // (bank_file::replace: a temporary file of its own and a rename, the old owner and
    // permission bits, in place where the folder is read-only; a read-only file is left alone).
    // All of it is one turn of the folder's lock (bank_file::FolderLock), so that two writers in
    // one folder take turns and a name picked as free is free in the file too; the turn begins
    // by removing what killed saves left (bank_file::remove_stale_temporaries). When another
    // writer holds the lock until `turn` gives up, nothing is read or written and the save fails
    // with one message. `change` runs whatever becomes of the write, with `turn.guard` held. A
    // symbolic link is written through to the regular file it names, or to the one it names that
    // does not exist yet. An existing file whose text does not load, or a link to anything else
    // (a device, a FIFO), is first renamed aside ("<name>.unreadable", numbered when that
    // exists), with one line on standard error, and is never replaced while it cannot be moved;
    // what a link names then is not touched. A file the system does not let this process look
    // at, open or read (no descriptor or memory left, no permission, a failing disk) fails the
    // save and stays where it is. On an error the old file stays as it was. Never throws.
    std::expected<void, std::string> write(const std::filesystem::path& path,
                                           const std::function<void(PresetBank&)>& change = {},
                                           const BankTurn& turn = {});

  private:
    // Notes one save of `name` (trimmed, not empty); `appended` when it added the preset.
    Unwritten& note_save(std::string_view name, bool appended);
};

// [any thread] "<APPDATA>/Tarvex/Moskel Jorl Zorp/presets.json" when APPDATA is set; otherwise
// the same folders under $XDG_CONFIG_HOME when that is an absolute path, or under $HOME/.config;
// "moskel_jorl_zorp_presets.json" in the working directory when neither APPDATA nor HOME is
// usable.
std::filesystem::path preset_bank_path();

// Removes leading and trailing Unicode White_Space characters.
std::string_view trim_unicode(std::string_view s);

// Shortest decimal that reads back to the same 32-bit float, in the bank file's notation.
std::string format_f32(float value);

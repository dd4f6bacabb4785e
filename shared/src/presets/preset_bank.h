// The user's preset bank: an ordered list of named saved states, kept in one JSON file.
// The file's exact text is fixed (pretty form, key order, number formats), so files written by
// other versions keep loading. A bank file is never lost: saves go through a temporary file, and
// an existing file that cannot be read is moved aside before it would be replaced. Two editors
// may share the file: before a save, what the other one wrote since is taken in, not overwritten.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/saved_state.h"
#include "presets/bank_file.h"

struct Preset {
    std::string name;
    fw::SavedState state;

    friend bool operator==(const Preset&, const Preset&) = default;
};

struct PresetBank {
    std::vector<Preset> presets;
    // A digest of the file's text as this bank last read or wrote it (a rewrite by another
    // writer can leave the same size, time and even inode number), and the names saved since
    // then that the file does not hold yet.
    std::optional<std::size_t> text_seen;
    std::vector<std::string> unwritten;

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
    // The whole file text.
    std::string to_text() const;
    // [any thread] When the file's text changed since this bank last read or wrote it, takes in
    // what another writer put there first: its presets of names this bank lacks are appended in
    // file order, and its state of a name this bank holds replaces this bank's copy, unless that
    // name was saved here since (the later save wins). Then runs `change` on the bank, then
    // replaces the file whole (bank_file::replace: a temporary file of its own and a rename, the
    // old owner and permission bits, in place where the folder is read-only; a read-only file is
    // left alone). All of it is one turn of the folder's lock (bank_file::FolderLock), so that
    // two writers in one folder take turns and a name `change` picks as free is free in the file
    // too; the turn begins by removing what killed saves left (bank_file::
    // remove_stale_temporaries). When another writer holds the lock for all of
    // bank_file::lock_wait_limit(), nothing is read or written and the save fails with one
    // message. `change` runs whatever becomes of the write. A symbolic link is written through
    // to the regular file it names, or to the one it names that does not exist yet. An existing
    // file that does not load, or a link to anything else (a device, a FIFO), is first renamed
    // aside ("<name>.unreadable", numbered when that exists), with one line on standard error,
    // and is never replaced while it cannot be moved; what a link names then is not touched. On
    // an error the old file stays as it was. Never throws.
    std::expected<void, std::string> write(const std::filesystem::path& path,
                                           const std::function<void(PresetBank&)>& change = {});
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

// The user's preset bank: an ordered list of named saved states, kept in one JSON file.
// The file's exact text is fixed (pretty form, key order, number formats), so files written by
// other versions keep loading. A bank file is never lost: saves go through a temporary file, and
// an existing file that cannot be read is moved aside before it would be replaced.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/saved_state.h"

struct Preset {
    std::string name;
    fw::SavedState state;

    friend bool operator==(const Preset&, const Preset&) = default;
};

struct PresetBank {
    std::vector<Preset> presets;

    // [any thread] Never fails: a missing, unreadable or invalid file gives the empty bank.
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
    // [any thread] Writes the file through a temporary file in the same folder and a rename.
    // An existing file that does not load is first renamed aside ("<name>.unreadable", numbered
    // when that exists), with one line on standard error.
    std::expected<void, std::string> write(const std::filesystem::path& path) const;
};

// [any thread] "<APPDATA>/Tarvex/Moskel Jorl Zorp/presets.json", or
// "moskel_jorl_zorp_presets.json" in the working directory when APPDATA is unset.
std::filesystem::path preset_bank_path();

// Removes leading and trailing Unicode White_Space characters.
std::string_view trim_unicode(std::string_view s);

// Shortest decimal that reads back to the same 32-bit float, in the bank file's notation.
std::string format_f32(float value);

// Turns the --audio-layout option into one of the plugin's audio layouts.
#pragma once

#include <expected>
#include <span>
#include <string>

#include "framework/audio_layout.h"
#include "standalone/standalone_options.h"

// [any thread] The layout the option selects (the first when absent), or the listing of all
// layouts when the value is not a valid layout number (1-based, digits with an optional "+").
std::expected<fw::AudioLayout, std::string> find_audio_layout(
    const StandaloneOptions& options, std::span<const fw::AudioLayout> layouts);

// [any thread] "The available audio layouts are:" and one line per layout.
std::string audio_layout_listing(std::span<const fw::AudioLayout> layouts);

// [main thread] The plugin's layout for the options; an invalid value logs the listing at info
// level and ends the process with status 1.
fw::AudioLayout resolve_audio_layout(const StandaloneOptions& options);

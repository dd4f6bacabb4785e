// The plugin-independent half of the layout resolver: parsing the option and the listing.
#include <cstdint>
#include <string_view>

#include "standalone/audio_layout_resolver.h"

namespace {

// Digits with an optional leading "+"; a value that does not fit 64 bits is no number.
bool parse_layout_number(std::string_view text, std::uint64_t& out) {
    // At most one sign is dropped: "+2" reads as 2, while "+" alone leaves nothing and "++2" stops
    // at its second sign, so both are refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently. With value at
        // 1844674407370955161, a next digit of 5 gives exactly the 64-bit maximum and 6 is
        // refused.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    // Written on success only, so a refused text leaves the caller's number as it was.
    out = value;
    return true;
}

std::string channels(std::uint32_t n, std::string_view direction) {
    return std::to_string(n) + " " + std::string(direction) + (n == 1 ? " channel" : " channels");
}

}  // namespace

std::string audio_layout_listing(std::span<const fw::AudioLayout> layouts) {
    std::string text = "The available audio layouts are:";
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const auto& l = layouts[i];
        // Piece by piece: GCC 12 takes "\n" + a temporary string for an overlapping copy.
        text += '\n';
        text += std::to_string(i + 1);
        text += ": ";
        text += l.name.value_or("");
        text += " (";
        text += channels(l.main_input_channels, "input");
        text += ", ";
        text += channels(l.main_output_channels, "output");
        // The number counts ports, not their channels: two stereo ports add ", 2 sidechain
        // inputs".
        if (!l.aux_input_ports.empty()) {
            text += ", " + std::to_string(l.aux_input_ports.size()) + " sidechain inputs";
        }
        if (!l.aux_output_ports.empty()) {
            text += ", " + std::to_string(l.aux_output_ports.size()) + " sidechain outputs";
        }
        text += ")";
    }
    return text;
}

std::expected<fw::AudioLayout, std::string> find_audio_layout(
    const StandaloneOptions& options, std::span<const fw::AudioLayout> layouts) {
    if (!options.audio_layout) {
        // With no option and no layouts there is nothing to choose, and the error is the heading
        // line alone.
        if (!layouts.empty()) return layouts.front();
        return std::unexpected(audio_layout_listing(layouts));
    }
    std::uint64_t n = 0;
    // The lower bound keeps n - 1 from wrapping below zero. With two layouts, "2" selects index 1,
    // while "0", "3" and "two" get the listing.
    if (parse_layout_number(*options.audio_layout, n) && n >= 1 && n <= layouts.size()) {
        return layouts[static_cast<std::size_t>(n - 1)];
    }
    return std::unexpected(audio_layout_listing(layouts));
}

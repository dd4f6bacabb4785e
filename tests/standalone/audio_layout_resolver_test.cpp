// The --audio-layout values that select a layout and those that list them.
#include "standalone/audio_layout_resolver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs find_audio_layout over a list with one entry and checks which option values pick that entry
// and which come back with the listing as the error. A second test pins the exact wording of that
// listing. Both draw on the same made-up layout, which has no main input and one auxiliary input
// port.
std::vector<fw::AudioLayout> synth_layouts() {
    fw::AudioLayout layout;
    layout.name = "Moskel Jorl Zorp";
    layout.main_output_channels = 2;
    layout.main_output_name = "Out";
    layout.aux_input_ports = {2};
    layout.aux_input_names = {"Patch In"};
    return {layout};
}

TEST(AudioLayoutResolver, SelectsOrLists) {
    const auto layouts = synth_layouts();
    struct Case {
        std::optional<std::string> value;
        bool selects;
    };
    // Numbers count from 1, so with one layout only 1 selects; a single plus sign or leading zeros
    // do no harm, but spaces do. Absent takes the first layout, while an empty text is refused.
    const Case cases[] = {
        {std::nullopt, true},
        {"1", true},
        {"+1", true},
        {"001", true},
        {"", false},
        {"0", false},
        {"2", false},
        {"x", false},
        {"-1", false},
        {" 1", false},
        {"1 ", false},
        {"++1", false},
        {"99999999999999999999", false},  // does not fit 64 bits
    };
    for (const auto& c : cases) {
        StandaloneOptions options;
        options.audio_layout = c.value;
        auto layout = find_audio_layout(options, layouts);
        EXPECT_EQ(layout.has_value(), c.selects) << c.value.value_or("(absent)");
        if (layout) {
            EXPECT_EQ(layout->name, "Moskel Jorl Zorp");
        } else {
            EXPECT_EQ(layout.error(), audio_layout_listing(layouts));
        }
    }
}

TEST(AudioLayoutResolver, ListingWordsChannelsAndPorts) {
    EXPECT_EQ(audio_layout_listing(synth_layouts()),
              "The available audio layouts are:\n"
              "1: Moskel Jorl Zorp (0 input channels, 2 output channels, 1 sidechain inputs)");
    // The listing counts ports, not their channels: two mono outputs give "2 sidechain outputs". A
    // direction without ports is left out, whereas main inputs are shown even at 0.
    fw::AudioLayout mono;
    mono.name = "Mono";
    mono.main_input_channels = 1;
    mono.main_output_channels = 1;
    mono.aux_output_ports = {1, 1};
    const std::vector<fw::AudioLayout> two = {synth_layouts()[0], mono};
    EXPECT_EQ(audio_layout_listing(two),
              "The available audio layouts are:\n"
              "1: Moskel Jorl Zorp (0 input channels, 2 output channels, 1 sidechain inputs)\n"
              "2: Mono (1 input channel, 1 output channel, 2 sidechain outputs)");
}

}  // namespace

// Where a MIDI message from the device layer lands in the block that renders it.
#include <gtest/gtest.h>

#include "standalone/backends/native_midi.h"

namespace {

TEST(MidiBlockOffset, EventsKeepTheirSpacingOneBlockLate) {
    // A 480-frame block at 48 kHz stands for the 10 ms before the callback.
    constexpr std::int64_t now = 1'000'000'000;
    struct Case {
        std::int64_t ago_ns;
        std::uint32_t frame;
    };
    const Case cases[] = {
        {10'000'000, 0},              // at the start of the stretch
        {20'000'000, 0},              // older than the block: as early as it can be
        {5'000'000, 240},             // halfway
        {2'500'000, 360},  {0, 479},  // just now: the last frame
        {-1'000'000, 479},            // a clock step ahead never goes past the block
    };
    for (const Case& c : cases)
        EXPECT_EQ(midi_block_offset(now - c.ago_ns, now, 480, 48000.0), c.frame) << c.ago_ns;
    EXPECT_EQ(midi_block_offset(now, now, 0, 48000.0), 0u);
    EXPECT_EQ(midi_block_offset(now, now, 480, 0.0), 0u);
}

}  // namespace

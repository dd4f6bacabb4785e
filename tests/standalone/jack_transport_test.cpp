// The transport each JACK block hands the synth.
#include <gtest/gtest.h>

#include "standalone/backends/jack_backend.h"

namespace {

// Calls jack_block_transport with one position object that is filled in step by step: first
// stopped, then rolling with a frame count alone, then rolling with bar, beat and tick marked
// valid. Each result is a separate value, so the later changes to the position do not touch the
// earlier checks.
TEST(JackTransport, StoppedTransportPlaysOnTheSynthsOwnClock) {
    StandaloneOptions options;
    jack_position_t position{};
    position.frame = 48000;
    position.frame_rate = 48000;

    // A plain server's transport never rolls; the arpeggiator must still step.
    const fw::Transport stopped =
        jack_block_transport(JackTransportStopped, position, 44100, options);
    EXPECT_TRUE(stopped.playing);
    EXPECT_FALSE(stopped.pos_samples || stopped.pos_beats || stopped.pos_seconds);
    EXPECT_EQ(stopped.tempo, options.tempo);

    const fw::Transport rolling =
        jack_block_transport(JackTransportRolling, position, 44100, options);
    EXPECT_TRUE(rolling.playing);
    ASSERT_TRUE(rolling.pos_samples);
    EXPECT_EQ(*rolling.pos_samples, 48000);
    // The position's own rate of 48000 wins over the 44100 passed as an argument.
    EXPECT_EQ(rolling.sample_rate, 48000.0f);

    position.valid = JackPositionBBT;
    position.beats_per_minute = 90.0;
    position.beats_per_bar = 3.0;
    position.beat_type = 4.0;
    position.ticks_per_beat = 1920.0;
    position.bar = 2;
    position.beat = 2;
    position.tick = 960;
    const fw::Transport bbt = jack_block_transport(JackTransportRolling, position, 44100, options);
    EXPECT_EQ(bbt.tempo, 90.0);
    ASSERT_TRUE(bbt.pos_beats);
    // Bars and beats count from 1: bar 2 gives (2 - 1) * 3 = 3 beats, beat 2 adds 1, and tick 960
    // of 1920 adds 0.5, so 4.5 in all.
    EXPECT_DOUBLE_EQ(*bbt.pos_beats, 3.0 + 1.0 + 0.5);
    EXPECT_EQ(bbt.timesig_num, 3u);
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "plugin_fixture.h"

namespace {

using namespace plugin_test;
using Notes = std::vector<std::uint8_t>;

TEST(Process, FewerThanTwoChannelsTouchNothing) {
    PluginFixture f;
    f.press_key(60);
    std::vector<float> mono(64, 0.25f);
    const std::array<std::span<float>, 1> out{std::span<float>(mono)};
    const fw::NoteEvent events[] = {note_on(61), cc(64, 1.0f)};
    f.plugin.process(out, {}, events, f.transport);
    EXPECT_EQ(mono, std::vector<float>(64, 0.25f));
    EXPECT_EQ(f.plugin.shared().key_events->events.size(), 1u);
    EXPECT_FALSE(f.plugin.sustain());
    EXPECT_TRUE(f.held().empty());
    EXPECT_EQ(f.plugin.beat_clock(), 0.0);
}

TEST(Process, AnEventSoundsFromItsOwnFrame) {
    struct Case {
        std::uint32_t offset;
        std::size_t frames;
        std::size_t first;  // first frame that may sound
    };
    const Case cases[] = {
        {0, 512, 0},
        {100, 512, 100},
        {511, 512, 511},
        {4000, 512, 511},  // beyond the block: before its last frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        PluginFixture f;
        f.run(c.frames, {note_on(69, c.offset, 1.0f)});
        const std::size_t first = f.first_sound();
        EXPECT_GE(first, c.first);
        EXPECT_LE(first, c.first + 1);  // the attack's first step may still be exactly 0
        EXPECT_EQ(f.sounding(69), 1);
    }
}

TEST(Process, EventsNeverGoBackInTime) {
    PluginFixture f;
    // The second note comes "earlier" and takes effect at the first one's frame; the release
    // at the same frame as a note-on follows it in delivery order.
    f.run(256, {note_on(60, 200), note_on(64, 50), note_off(60, 200)});
    EXPECT_GE(f.first_sound(), 200u);
    EXPECT_EQ(f.sounding(64), 1);
}

TEST(Process, ZeroFramesStillDispatchesEveryEvent) {
    PluginFixture f;
    f.run(0, {note_on(60, 30), cc(64, 1.0f, 10), note_off(60, 5)});
    EXPECT_TRUE(f.plugin.sustain());
    EXPECT_EQ(f.plugin.sustained_notes().size(), 1u);
    EXPECT_EQ(f.voice_count(), 1u);
}

TEST(Process, OnScreenKeysPlayAtTheBlockStartInQueueOrder) {
    PluginFixture f;
    f.press_key(60, 1.0f);
    f.press_key(64, 1.0f);
    f.release_key(60);  // started and released at once
    f.run(256);
    EXPECT_TRUE(f.plugin.shared().key_events->events.empty());
    EXPECT_EQ(f.held(), (Notes{64}));
    EXPECT_EQ(f.sounding(64), 1);
    EXPECT_LE(f.first_sound(), 1u);
    // The queue keeps its storage: the audio thread hands back a reserved vector.
    EXPECT_GT(f.plugin.shared().key_events->events.capacity(), 0u);
}

TEST(Process, BusyKeyQueueWaitsForALaterBlock) {
    PluginFixture f;
    f.press_key(60);
    {
        std::lock_guard lock(f.plugin.shared().key_events->mutex);
        f.run(64);
    }
    EXPECT_TRUE(f.held().empty());
    f.run(64);
    EXPECT_EQ(f.held(), (Notes{60}));
}

TEST(Process, BypassSilencesAndForgets) {
    PluginFixture f;
    f.run(64, {note_on(60), cc(64, 1.0f), note_on(64), note_off(64)});
    const double clock = f.plugin.beat_clock();
    f.set("bypass", 1.0f);
    f.press_key(67);
    f.press_key(72);
    f.run(128, {note_on(50), cc(64, 0.0f), bend(1.0f)});
    EXPECT_EQ(f.first_sound(), f.left.size());
    EXPECT_EQ(f.voice_count(), 0u);
    EXPECT_TRUE(f.held().empty());
    EXPECT_TRUE(f.plugin.sustained_notes().empty());
    EXPECT_EQ(f.sounding(50), 0);             // events during bypass are lost ...
    EXPECT_FALSE(f.plugin.sustain());         // ... but the pedal follows,
    EXPECT_EQ(f.plugin.pitch_bend(), 1.0);    // the bend too,
    EXPECT_EQ(f.plugin.beat_clock(), clock);  // the clock stands still,
    EXPECT_EQ(f.plugin.shared().key_events->events.size(), 2u);  // on-screen keys wait.

    f.set("bypass", 0.0f);
    f.run(128, {note_off(67, 64)});
    EXPECT_EQ(f.held(), (Notes{72}));  // the pedal lifted during bypass holds nothing
    EXPECT_EQ(f.releasing(67), 1);
    EXPECT_EQ(f.sounding(72), 1);
}

// Keys released during bypass must not come back when it ends: the voices are silenced, not
// left frozen in a release that resumes with the first rendered block.
TEST(Process, NotesReleasedDuringBypassStaySilentAfterIt) {
    PluginFixture f;
    f.run(512, {note_on(60), note_on(64)});
    ASSERT_EQ(f.voice_count(), 2u);
    f.set("bypass", 1.0f);
    f.run(512, {note_off(60), note_off(64)});
    f.set("bypass", 0.0f);
    f.run(512);
    EXPECT_EQ(f.first_sound(), f.left.size());
    EXPECT_EQ(f.voice_count(), 0u);
}

TEST(Process, BypassFillsEveryChannel) {
    PluginFixture f;
    f.set("bypass", 1.0f);
    std::vector<float> a(64, 1.0f), b(32, 1.0f), c(16, 1.0f);
    const std::array<std::span<float>, 3> out{std::span<float>(a), std::span<float>(b),
                                              std::span<float>(c)};
    f.plugin.process(out, {}, {}, f.transport);
    for (const auto& ch : {a, b, c})
        EXPECT_EQ(ch, std::vector<float>(ch.size(), 0.0f));
}

TEST(Process, HostTempoRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> host;
        double plugin;  // the plugin's tempo after a block at 90 BPM before
        double engine;  // what the arpeggiator runs at
    };
    const Case cases[] = {
        {std::nullopt, 90.0, 90.0}, {10.0, 90.0, 90.0},    {10.5, 10.5, 20.0}, {0.0, 90.0, 90.0},
        {-120.0, 90.0, 90.0},       {inf, 90.0, 90.0},     {nan, 90.0, 90.0},  {15.0, 15.0, 20.0},
        {1000.0, 1000.0, 400.0},    {140.0, 140.0, 140.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host.value_or(-1.0));
        PluginFixture f;
        f.transport.tempo = 90.0;
        f.run(32);
        f.transport.tempo = c.host;
        f.run(32);
        EXPECT_EQ(f.plugin.tempo(), c.plugin);
        EXPECT_EQ(f.plugin.engine().tempo(), c.engine);
    }
}

TEST(Process, BeatClockRunsAtThePluginTempoUnlessTheHostPlays) {
    PluginFixture f;  // 48 kHz
    f.transport.tempo = 15.0;
    f.run(4800);  // 0.1 s at 15 BPM: 0.025 beat, not the engine's clamped 20 BPM
    EXPECT_DOUBLE_EQ(f.plugin.beat_clock(), 0.025);
    f.transport.pos_beats = 32.0;  // a position but not playing: still the clock
    f.run(4800);
    EXPECT_DOUBLE_EQ(f.plugin.beat_clock(), 0.05);
    f.transport.playing = true;
    f.run(0);
    EXPECT_DOUBLE_EQ(f.plugin.beat_clock(), 0.05);
    EXPECT_EQ(f.plugin.engine().beat_position(), 32.0);
}

TEST(Process, HostPositionFromSecondsOrSamples) {
    struct Case {
        const char* what;
        fw::Transport transport;
        double beats;  // what the engine is handed
    };
    auto t = [](std::optional<double> tempo, std::optional<double> beats,
                std::optional<double> seconds, std::optional<std::int64_t> samples) {
        fw::Transport tr;
        tr.tempo = tempo;
        tr.pos_beats = beats;
        tr.pos_seconds = seconds;
        tr.pos_samples = samples;
        tr.sample_rate = 48000.0f;
        tr.playing = true;
        return tr;
    };
    const Case cases[] = {
        {"beats win", t(120.0, 3.0, 10.0, 0), 3.0},
        {"seconds and tempo", t(120.0, {}, 10.0, 0), 20.0},
        {"samples and tempo", t(60.0, {}, {}, 96000), 2.0},
        {"seconds without tempo: the clock", t({}, {}, 10.0, 96000), 0.0},
        {"non-finite seconds: the clock", t(120.0, {}, std::numeric_limits<double>::infinity(), {}),
         0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PluginFixture f;
        f.transport = c.transport;
        f.run(0);
        EXPECT_DOUBLE_EQ(f.plugin.engine().beat_position(), c.beats);
    }
}

TEST(Process, VariationMultiplierWorkedValues) {
    struct Case {
        std::int64_t stretch;
        double amount;
        double factor;
    };
    const Case cases[] = {
        {0, 1.0, 2.0 / 3.0},                                  // u1 0.8833, u2 0.7882
        {0, 0.88, 1.0},      {0, 0.0, 1.0},  {3, 0.12, 1.5},  // u1 0.1135, u2 0.5675
        {3, 0.11, 1.0},      {5, 0.39, 2.0},                  // u1 0.3868, u2 0.4073
        {5, 0.38, 1.0},      {5, 7.0, 2.0},                   // amount clamped to 1
        {3, -1.0, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SynthPlugin::variation_multiplier(c.stretch, c.amount), c.factor)
            << c.stretch << " " << c.amount;
        // The same stretch always gives the same factor.
        EXPECT_EQ(SynthPlugin::variation_multiplier(c.stretch, c.amount), c.factor);
    }
    // Any factor is one of the four steps or 1.
    for (std::int64_t k = -50; k < 50; ++k) {
        const double v = SynthPlugin::variation_multiplier(k, 1.0);
        EXPECT_TRUE(v == 2.0 || v == 1.5 || v == 2.0 / 3.0 || v == 0.5 || v == 1.0) << k;
    }
}

TEST(Process, SyncedControlOscillatorFollowsTheHost) {
    PluginFixture f;
    f.set("control_sync", 0.5f);  // Tempo
    f.set("control_rate", 0.5f);  // half a beat per cycle
    f.transport.tempo = 120.0;
    f.transport.playing = true;
    f.transport.pos_beats = 1.25;
    f.run(0);
    EXPECT_DOUBLE_EQ(f.plugin.engine().control_oscillator().frequency, 4.0);
    EXPECT_DOUBLE_EQ(f.plugin.engine().control_phase(), 0.5);  // 2.5 cycles into the grid
    EXPECT_EQ(f.plugin.variation_block(), SynthPlugin::no_variation_block);

    // Variation at amount 1: stretch 0 of 16 beats draws 2/3, stretch 5 (beat 80) draws 2.
    f.set("lfo_variation", 1.0f);
    f.run(0);
    EXPECT_EQ(f.plugin.variation_block(), 0);
    EXPECT_EQ(f.plugin.variation_factor(), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(f.plugin.engine().control_oscillator().frequency, 2.0 / (0.5 * 2.0 / 3.0));
    f.transport.pos_beats = 80.0;
    f.run(0);
    EXPECT_EQ(f.plugin.variation_block(), 5);
    EXPECT_EQ(f.plugin.variation_factor(), 2.0);
    EXPECT_DOUBLE_EQ(f.plugin.engine().control_oscillator().frequency, 2.0);

    // Sync off resets the variation every block.
    f.set("control_sync", 0.0f);
    f.run(0);
    EXPECT_EQ(f.plugin.variation_block(), SynthPlugin::no_variation_block);
    EXPECT_EQ(f.plugin.variation_factor(), 1.0);
}

TEST(Process, SyncedPhaseRunsFreelyWhenTheHostIsNotPlaying) {
    PluginFixture f;
    f.set("control_sync", 1.0f);  // Syncopated behaves as Tempo
    f.set("control_rate", 0.5f);
    f.transport.pos_beats = 1.25;
    f.run(0);
    EXPECT_EQ(f.plugin.engine().control_phase(), 0.0);
    EXPECT_DOUBLE_EQ(f.plugin.engine().control_oscillator().frequency, 4.0);
}

TEST(Process, PatchInputShapes) {
    // None, an empty port, a mono port, a stereo port and a short stereo port: all render.
    std::vector<float> in_l(256, 0.5f), in_r(256, 0.25f), short_l(10, 0.5f);
    const std::array<std::span<const float>, 1> mono{std::span<const float>(in_l)};
    const std::array<std::span<const float>, 2> stereo{std::span<const float>(in_l),
                                                       std::span<const float>(in_r)};
    const std::array<std::span<const float>, 2> shorter{std::span<const float>(short_l),
                                                        std::span<const float>(short_l)};
    const std::array<fw::InputChannels, 1> none{fw::InputChannels{}};
    const std::array<fw::InputChannels, 1> one{fw::InputChannels(mono)};
    const std::array<fw::InputChannels, 1> two{fw::InputChannels(stereo)};
    const std::array<fw::InputChannels, 1> brief{fw::InputChannels(shorter)};
    const fw::AuxInputs shapes[] = {{}, none, one, two, brief};
    std::vector<float> without;
    for (const fw::AuxInputs& aux : shapes) {
        PluginFixture f;
        f.set("ext_level", 1.0f);
        std::vector<float> l(256), r(256);
        const std::array<std::span<float>, 2> out{std::span<float>(l), std::span<float>(r)};
        const fw::NoteEvent on[] = {note_on(60, 0, 1.0f)};
        f.plugin.process(out, aux, on, f.transport);
        for (std::size_t i = 0; i < l.size(); ++i) {
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
        }
        if (without.empty()) without = l;
        if (aux.data() == two.data()) {
            EXPECT_NE(l, without);  // the input is heard
        }
    }
}

}  // namespace

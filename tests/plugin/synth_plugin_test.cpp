/*
 * Takes the plugin through construction, initialize, blocks of events, reset and the return of a
 * saved state. The tests look at the plugin's own fields, the engine behind it and the cells it
 * shares with editors, while PluginFixture feeds the blocks and events. Much of it settles what a
 * reset clears, such as sounding voices and sustained notes, and what outlives it, such as bend,
 * tempo and pressed arpeggiator keys.
 */
#include "plugin/src/dsp/synth_plugin.h"

#include <gtest/gtest.h>

#include <limits>

#include "framework/saved_state.h"
#include "plugin_fixture.h"

namespace {

using namespace plugin_test;

TEST(SynthPlugin, IdentityAndTheOneLayout) {
    EXPECT_EQ(SynthPlugin::name, "Tarvex Moskel Jorl Zorp");
    EXPECT_EQ(SynthPlugin::vendor, "Tarvex Audio");
    EXPECT_EQ(SynthPlugin::version, "0.4.1");
    const auto& layouts = SynthPlugin::audio_layouts();
    ASSERT_EQ(layouts.size(), 1u);
    const fw::AudioLayout& l = layouts[0];
    EXPECT_EQ(l.name, "Moskel Jorl Zorp");
    EXPECT_EQ(l.main_input_channels, 0u);
    EXPECT_EQ(l.main_output_channels, 2u);
    EXPECT_EQ(l.main_output_name, "Out");
    // One auxiliary port with two channels: the braces hold a single element, 2, not a count of
    // ports.
    EXPECT_EQ(l.aux_input_ports, std::vector<std::uint32_t>{2});
    EXPECT_EQ(l.aux_input_names, std::vector<std::string>{"Patch In"});
    EXPECT_TRUE(l.aux_output_ports.empty());
}

TEST(SynthPlugin, StartsAt44100WithEveryFieldAtRest) {
    SynthPlugin p;
    EXPECT_EQ(p.sample_rate(), 44100.0f);
    EXPECT_EQ(p.engine().sample_rate(), 44100.0);
    EXPECT_EQ(p.tempo(), 120.0);
    EXPECT_EQ(p.pitch_bend(), 0.0);
    EXPECT_EQ(p.variation_block(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(p.variation_factor(), 1.0);
    EXPECT_FALSE(p.sustain());
    EXPECT_EQ(p.shared().voice_count->load(), 0u);
    EXPECT_TRUE(p.shared().held_notes->snapshot().empty());
    EXPECT_EQ(p.params()->filter_cutoff.value(), 1200.0f);
}

// Handles are compared, not contents, so two separate cells that merely hold equal values would
// not pass.
TEST(SynthPlugin, EachEditorSharesTheSameCells) {
    SynthPlugin p;
    const KitEditor a = p.editor(nullptr);
    const KitEditor b = p.editor(nullptr);
    EXPECT_NE(a.shared, b.shared);  // a new bundle each time ...
    EXPECT_EQ(a.params, p.params());
    EXPECT_EQ(b.params, p.params());
    for (const KitEditor* e : {&a, &b}) {  // ... of the same three cells
        EXPECT_EQ(e->shared->voice_count, p.shared().voice_count);
        EXPECT_EQ(e->shared->held_notes, p.shared().held_notes);
        EXPECT_EQ(e->shared->key_events, p.shared().key_events);
    }
}

TEST(SynthPlugin, InitializeAlwaysSucceedsAndSilences) {
    const float rates[] = {48000.0f, 96000.0f, 22050.0f,
                           0.0f,     -1.0f,    std::numeric_limits<float>::quiet_NaN()};
    for (const float rate : rates) {
        SCOPED_TRACE(rate);
        // A new fixture for each rate, so a refused one is measured against the same 48000 and not
        // against the rate tried before it.
        PluginFixture f;
        f.run(64, {note_on(60)});
        ASSERT_EQ(f.plugin.engine().active_voices(), 1u);
        EXPECT_TRUE(f.plugin.initialize(fw::AudioLayout{}, fw::BufferConfig{rate, 512}));
        EXPECT_EQ(f.plugin.engine().active_voices(), 0u);
        // A rate the engine refuses leaves both at the last usable one; the clock stays finite.
        const double expected = rate >= 1000.0f ? rate : 48000.0;
        // Zero, a negative rate and NaN all fail the >= 1000 test above, NaN because an ordered
        // comparison with it is false, so 48000 is expected for them.
        EXPECT_EQ(f.plugin.sample_rate(), expected);
        EXPECT_EQ(f.plugin.engine().sample_rate(), expected);
        f.run(256);
        EXPECT_TRUE(std::isfinite(f.plugin.beat_clock()));
    }
}

TEST(SynthPlugin, ResetSilencesButKeepsBendTempoAndQueuedKeys) {
    PluginFixture f;
    f.transport.tempo = 90.0;
    // The order matters: the pedal (controller 64) goes down before the key is released, so note
    // 60 moves to the sustained notes instead of ending. Bend 1 and tempo 90 differ from the
    // starting 0 and 120, so keeping them can be told from resetting them.
    f.run(64, {bend(1.0f), note_on(60), cc(64, 1.0f), note_off(60)});
    ASSERT_EQ(f.plugin.sustained_notes().size(), 1u);
    f.press_key(72);
    f.plugin.reset();
    // The editor sees silence at once, before any block.
    EXPECT_EQ(f.voice_count(), 0u);
    EXPECT_TRUE(f.held().empty());
    EXPECT_EQ(f.plugin.engine().active_voices(), 0u);
    EXPECT_FALSE(f.plugin.sustain());
    EXPECT_TRUE(f.plugin.sustained_notes().empty());
    EXPECT_EQ(f.plugin.beat_clock(), 0.0);
    EXPECT_EQ(f.plugin.pitch_bend(), 1.0);
    EXPECT_EQ(f.plugin.tempo(), 90.0);
    // The queued key plays in the next block.
    f.transport.tempo.reset();
    f.run(64);
    EXPECT_EQ(f.held(), std::vector<std::uint8_t>{72});
    EXPECT_EQ(f.sounding(72), 1);
}

TEST(SynthPlugin, ResetKeepsTheArpeggiatorKeys) {
    PluginFixture f;
    f.set("arp_on", 1.0f);
    f.run(64, {note_on(60), note_on(64)});
    f.plugin.reset();
    EXPECT_EQ(f.plugin.arp_pressed().size(), 2u);
}

// The host restores a state by setting the parameters and running initialize and reset; the
// next block then plays the restored sound from silence.
TEST(SynthPlugin, RestoredStateWithInitializeAndReset) {
    PluginFixture f;
    f.set("filter_cutoff", 0.1f);
    f.set("osc1_wave", 1.0f);
    const fw::SavedState saved = fw::capture_state(f.list, SynthPlugin::version);
    f.set("filter_cutoff", 0.9f);
    f.set("osc1_wave", 0.0f);
    f.run(128, {note_on(60), note_on(67)});
    ASSERT_EQ(f.voice_count(), 2u);

    fw::restore_state(f.list, saved);
    EXPECT_TRUE(f.plugin.initialize(fw::AudioLayout{}, fw::BufferConfig{48000.0f, 512}));
    f.plugin.reset();
    EXPECT_EQ(f.voice_count(), 0u);
    EXPECT_TRUE(f.held().empty());

    f.run(128);
    EXPECT_EQ(f.plugin.engine().params(),
              SynthPlugin::engine_params(f.params, f.plugin.pitch_bend(), f.plugin.tempo()));
    // Normalized 1.0 was saved for the wave, the last variant at index 3; the later edit to 0.0
    // would have left index 0.
    EXPECT_EQ(f.plugin.engine().params().osc1_wave, 3);
    EXPECT_EQ(f.plugin.engine().sample_rate(), 48000.0);
    // No note was sent after the reset, so the search for a first sounding sample runs to the end
    // of the buffer.
    EXPECT_EQ(f.first_sound(), f.left.size());
}

}  // namespace

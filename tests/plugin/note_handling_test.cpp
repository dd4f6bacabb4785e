#include <gtest/gtest.h>

#include <vector>

#include "plugin_fixture.h"

namespace {

using namespace plugin_test;
using Notes = std::vector<std::uint8_t>;

TEST(NoteHandling, VoiceCountAndHeldNotesFollowTheKeys) {
    PluginFixture f;
    f.run(64, {note_on(60), note_on(64), note_on(67)});
    EXPECT_EQ(f.voice_count(), 3u);
    EXPECT_EQ(f.held(), (Notes{60, 64, 67}));
    f.run(64, {note_off(64)});
    EXPECT_EQ(f.held(), (Notes{60, 67}));
    EXPECT_EQ(f.releasing(64), 1);
    f.run(64, {note_on(60)});  // a retrigger takes the same voice
    EXPECT_EQ(f.sounding(60), 1);
    EXPECT_EQ(f.held(), (Notes{60, 67}));
    // After the releases have run out, the count is 0 again.
    f.run(64, {note_off(60), note_off(67)});
    for (int i = 0; i < 40 && f.voice_count() > 0; ++i)
        f.run(4096);
    EXPECT_EQ(f.voice_count(), 0u);
    EXPECT_TRUE(f.held().empty());
}

TEST(NoteHandling, KeyUpKinds) {
    struct Case {
        const char* what;
        fw::NoteEvent up;
        bool arp;
    };
    const Case cases[] = {
        {"note off", note_off(62), false},
        {"note on with velocity 0", note_on(62, 0, 0.0f), false},
        {"choke", choke(62), false},
        {"velocity 0 with the arpeggiator", note_on(62, 0, 0.0f), true},
        {"choke with the arpeggiator", choke(62), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PluginFixture f;
        f.set("arp_on", c.arp ? 1.0f : 0.0f);
        f.run(64, {note_on(62)});
        f.run(64, {c.up});
        EXPECT_TRUE(f.held().empty());
        if (c.arp) {
            EXPECT_TRUE(f.plugin.arp_pressed().empty());
            EXPECT_TRUE(f.plugin.engine().arpeggiator().notes().empty());
        } else {
            EXPECT_EQ(f.releasing(62), 1);  // an envelope release, not a cut
        }
    }
}

TEST(NoteHandling, PedalHoldsReleasedKeysAndLetsThemGoInOrder) {
    PluginFixture f;
    f.run(64, {note_on(60), note_on(64), note_on(67), cc(64, 0.5f)});  // 0.5 is down
    EXPECT_TRUE(f.plugin.sustain());
    f.run(64, {note_off(67), note_off(60), note_off(67)});
    EXPECT_EQ(std::vector(f.plugin.sustained_notes().begin(), f.plugin.sustained_notes().end()),
              (Notes{67, 60}));  // key-up order, listed once
    EXPECT_EQ(f.held(), (Notes{60, 64, 67}));
    EXPECT_EQ(f.sounding(60) + f.sounding(67), 2);
    EXPECT_EQ(f.releasing(60) + f.releasing(67), 0);

    f.run(64, {cc(64, 0.49f)});
    EXPECT_FALSE(f.plugin.sustain());
    EXPECT_TRUE(f.plugin.sustained_notes().empty());
    EXPECT_EQ(f.held(), (Notes{64}));
    EXPECT_EQ(f.releasing(60), 1);
    EXPECT_EQ(f.releasing(67), 1);
    EXPECT_EQ(f.releasing(64), 0);
}

TEST(NoteHandling, KeyPressedAgainUnderThePedalIsNotCutByIt) {
    PluginFixture f;
    f.run(64, {cc(64, 1.0f), note_on(60), note_off(60), note_on(60)});
    EXPECT_TRUE(f.plugin.sustained_notes().empty());
    f.run(64, {cc(64, 0.0f)});
    EXPECT_EQ(f.releasing(60), 0);
    EXPECT_EQ(f.held(), (Notes{60}));
}

// A key the pedal held before the arpeggiator was switched on was released by the switch;
// lifting the pedal afterwards leaves the same note alone when the arpeggiator plays it, held
// down or latched.
TEST(NoteHandling, PedalLiftedAfterTheArpSwitchKeepsTheArpeggiatedNote) {
    for (const bool latched : {false, true}) {
        SCOPED_TRACE(latched);
        PluginFixture f;
        f.transport.playing = true;
        f.run(64, {cc(64, 1.0f), note_on(60), note_off(60)});
        f.set("arp_on", 1.0f);
        f.set("arp_latch", latched ? 1.0f : 0.0f);
        f.run(64);
        if (latched) {
            f.run(64, {note_on(60), note_off(60)});
        } else {
            f.run(64, {note_on(60)});
        }
        for (int i = 0; i < 400 && f.plugin.engine().arpeggiator().sounding != 60; ++i)
            f.run(64);
        ASSERT_EQ(f.plugin.engine().arpeggiator().sounding, 60);
        f.run(64, {cc(64, 0.0f)});
        EXPECT_TRUE(f.plugin.sustained_notes().empty());
        EXPECT_EQ(f.held(), (Notes{60}));
        EXPECT_EQ(f.sounding(60), 1);
        EXPECT_EQ(f.releasing(60), 0);
    }
}

TEST(NoteHandling, AllNotesOffKeepsThePedal) {
    PluginFixture f;
    f.run(64, {cc(64, 1.0f), note_on(60), note_on(64), note_off(60, 16), cc(123, 0.0f, 32)});
    EXPECT_TRUE(f.held().empty());
    EXPECT_TRUE(f.plugin.sustained_notes().empty());
    EXPECT_EQ(f.releasing(60) + f.releasing(64), 2);
    EXPECT_TRUE(f.plugin.sustain());
    f.run(64, {note_on(70), note_off(70)});  // still sustained
    EXPECT_EQ(f.releasing(70), 0);
    EXPECT_EQ(f.held(), (Notes{70}));
}

TEST(NoteHandling, PitchBendEvents) {
    struct Case {
        float value;
        double bend;
    };
    // Values outside 0..1 are clamped where they enter; NaN keeps the previous bend.
    const Case cases[] = {{0.0f, -1.0},
                          {0.5f, 0.0},
                          {1.0f, 1.0},
                          {0.75f, 0.5},
                          {7.0f, 1.0},
                          {-3.0f, -1.0},
                          {std::numeric_limits<float>::quiet_NaN(), 0.5}};
    PluginFixture f;
    f.run(16, {bend(0.75f)});
    for (const auto& c : cases) {
        f.run(16, {bend(c.value)});
        EXPECT_EQ(f.plugin.pitch_bend(), c.bend) << c.value;
        f.run(16);  // the engine takes it with the next block's parameters
        EXPECT_EQ(f.plugin.engine().params().bend, 2.0 * c.bend);
        f.run(16, {bend(0.75f)});
    }
}

TEST(NoteHandling, MalformedEventsAreIgnored) {
    PluginFixture f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    f.run(64, {note_on(200), note_on(128), note_on(61, 0, nan), cc(64, nan), cc(200, 1.0f),
               note_off(255), choke(128)});
    EXPECT_EQ(f.voice_count(), 0u);
    EXPECT_TRUE(f.held().empty());
    EXPECT_FALSE(f.plugin.sustain());
    f.press_key(130);
    f.press_key(62, nan);
    {
        std::lock_guard lock(f.plugin.shared().key_events->mutex);
        f.plugin.shared().key_events->events.push_back({7, 63, 1.0f});  // unknown kind
    }
    f.run(64);
    EXPECT_EQ(f.voice_count(), 0u);
    // A velocity above 1 is clamped, not refused.
    f.run(64, {note_on(65, 0, 3.0f)});
    EXPECT_EQ(f.sounding(65), 1);
}

TEST(NoteHandling, ArpeggiatorKeysAndTheLatch) {
    PluginFixture f;
    f.transport.playing = true;
    f.set("arp_on", 1.0f);
    f.run(64);
    f.run(64, {note_on(60), note_on(64)});
    EXPECT_EQ(f.held(), (Notes{60, 64}));
    EXPECT_EQ(f.plugin.engine().arpeggiator().notes().size(), 2u);
    // Pedal has no effect on key-ups with the arpeggiator on.
    f.run(64, {cc(64, 1.0f), note_off(60)});
    EXPECT_EQ(f.held(), (Notes{64}));
    EXPECT_TRUE(f.plugin.sustained_notes().empty());
    f.run(64, {cc(64, 0.0f), note_off(64)});
    EXPECT_TRUE(f.plugin.engine().arpeggiator().notes().empty());

    f.set("arp_latch", 1.0f);
    f.run(64, {note_on(60), note_on(64), note_off(60), note_off(64)});
    EXPECT_EQ(f.held(), (Notes{60, 64}));  // latched keys stay shown and keep playing
    EXPECT_EQ(f.plugin.engine().arpeggiator().notes().size(), 2u);
    f.run(64, {note_on(67)});  // a new chord replaces the latched one
    EXPECT_EQ(f.held(), (Notes{67}));
    const auto notes = f.plugin.engine().arpeggiator().notes();
    EXPECT_EQ(Notes(notes.begin(), notes.end()), (Notes{67}));
}

// Turning the latch off lets go of the latched notes whose keys are up, keeps the held ones.
TEST(NoteHandling, LatchOffReleasesTheKeysNoLongerHeld) {
    PluginFixture f;
    f.transport.playing = true;
    f.set("arp_on", 1.0f);
    f.set("arp_latch", 1.0f);
    f.run(64);
    f.run(64, {note_on(60), note_on(64), note_on(67), note_off(60), note_off(67)});
    ASSERT_EQ(f.plugin.engine().arpeggiator().notes().size(), 3u);
    f.set("arp_latch", 0.0f);
    f.run(64);
    const auto notes = f.plugin.engine().arpeggiator().notes();
    EXPECT_EQ(Notes(notes.begin(), notes.end()), (Notes{64}));
    EXPECT_EQ(f.held(), (Notes{64}));
    // With nothing held the arpeggio ends.
    f.set("arp_latch", 1.0f);
    f.run(64, {note_off(64)});
    f.set("arp_latch", 0.0f);
    f.run(64);
    EXPECT_TRUE(f.plugin.engine().arpeggiator().notes().empty());
    EXPECT_FALSE(f.plugin.engine().arpeggiator().sounding.has_value());
    EXPECT_TRUE(f.held().empty());
}

TEST(NoteHandling, ArpSwitchChangeReleasesEverything) {
    PluginFixture f;
    f.run(64, {note_on(60), note_on(64)});
    f.press_key(67);
    f.set("arp_on", 1.0f);
    // The queued key is played under the new switch first, then the change clears the display
    // and releases the voices, while the arpeggiator keeps its note.
    f.run(64);
    EXPECT_TRUE(f.held().empty());
    EXPECT_TRUE(f.plugin.arp_pressed().empty());
    EXPECT_EQ(f.releasing(60) + f.releasing(64), 2);
    const auto notes = f.plugin.engine().arpeggiator().notes();
    EXPECT_EQ(Notes(notes.begin(), notes.end()), (Notes{67}));
}

}  // namespace

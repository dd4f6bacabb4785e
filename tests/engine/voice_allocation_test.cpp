#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dorv/dorv_engine.h"
#include "engine_fixture.h"

namespace dorv {
namespace {

constexpr double rate = 48000.0;

// Holds notes 40, 41, ... on all 16 voices (voice i plays note 40 + i).
void fill_voices(DorvEngine& engine) {
    for (int i = 0; i < 16; ++i)
        engine.voice_note_on(static_cast<std::uint8_t>(40 + i), 0.8);
}

std::size_t voices_playing(const DorvEngine& engine, std::uint8_t note) {
    std::size_t n = 0;
    for (std::size_t v = 0; v < DorvEngine::voice_count; ++v) {
        if (engine.voice(v).sounding() && engine.voice(v).note == note) ++n;
    }
    return n;
}

TEST(VoiceAllocation, SameNoteRestartsItsVoiceWithTheNewestStamp) {
    DorvEngine engine(rate);
    engine.voice_note_on(60, 0.5);
    engine.voice_note_on(64, 0.5);
    test::render(engine, 100);
    engine.voice_note_on(60, 0.9);
    EXPECT_EQ(engine.active_voices(), 2u);
    EXPECT_EQ(voices_playing(engine, 60), 1u);
    EXPECT_EQ(engine.voice(0).note, 60);
    EXPECT_GT(engine.voice_stamp(0), engine.voice_stamp(1));
    EXPECT_DOUBLE_EQ(engine.voice(0).velocity, 0.9);
}

TEST(VoiceAllocation, SeventeenthNoteStealsVoiceZeroWithA192SampleFade) {
    DorvEngine engine(rate);
    fill_voices(engine);
    engine.voice_note_on(90, 0.7);

    const Voice& stolen = engine.voice(0);
    ASSERT_TRUE(stolen.pending_note.has_value());
    EXPECT_EQ(stolen.pending_note->note, 90);
    EXPECT_EQ(stolen.fade_length, 192u);
    EXPECT_EQ(stolen.note, 40);  // the old note plays on while it fades
    for (std::size_t v = 1; v < 16; ++v)
        EXPECT_EQ(engine.voice(v).note, 40 + v);

    // 191 faded samples of the old note...
    for (int i = 1; i <= 191; ++i) {
        test::render(engine, 1);
        ASSERT_EQ(stolen.fade_remaining, 192u - static_cast<unsigned>(i));
        ASSERT_EQ(stolen.note, 40);
        ASSERT_EQ(engine.active_voices(), 16u);
    }
    // ...one silent sample on which the new note is started...
    test::render(engine, 1);
    EXPECT_EQ(stolen.note, 90);
    EXPECT_FALSE(stolen.pending_note.has_value());
    EXPECT_EQ(stolen.fade_remaining, 0u);
    EXPECT_DOUBLE_EQ(stolen.vca_env.level, 0.0);
    EXPECT_EQ(engine.active_voices(), 16u);
    // ...and the new note's envelope runs from the next sample.
    test::render(engine, 1);
    EXPECT_GT(stolen.vca_env.level, 0.0);
}

TEST(VoiceAllocation, AVoiceStolenAgainWhileItFadesKeepsItsRunningFade) {
    DorvEngine engine(rate);
    fill_voices(engine);
    for (std::uint8_t n = 0; n < 16; ++n)
        engine.voice_note_on(90 + n, 0.7);  // every voice fades
    test::render(engine, 10);
    engine.voice_note_on(120, 0.7);  // voice 0 again: its stamp is the oldest
    const Voice& twice = engine.voice(0);
    ASSERT_TRUE(twice.pending_note.has_value());
    EXPECT_EQ(twice.pending_note->note, 120);
    EXPECT_EQ(twice.fade_remaining, 182u);  // not back to 192: no jump to full level
    EXPECT_EQ(twice.fade_length, 192u);
}

TEST(VoiceAllocation, StealTakesTheOldestStamp) {
    DorvEngine engine(rate);
    fill_voices(engine);
    engine.voice_note_on(40, 0.8);  // voice 0 restarts: now the newest
    engine.voice_note_on(90, 0.8);
    EXPECT_FALSE(engine.voice(0).pending_note.has_value());
    ASSERT_TRUE(engine.voice(1).pending_note.has_value());
    EXPECT_EQ(engine.voice_pan(1), 1.0);
}

TEST(VoiceAllocation, AtOneHundredHertzAStealStartsTheNoteAtOnce) {
    DorvEngine engine(100.0);  // the fade rounds to 0 samples
    fill_voices(engine);
    engine.voice_note_on(90, 0.8);
    EXPECT_EQ(engine.voice(0).note, 90);
    EXPECT_FALSE(engine.voice(0).pending_note.has_value());
    EXPECT_EQ(engine.active_voices(), 16u);
}

TEST(VoiceAllocation, AFinishedVoiceIsReusedBeforeHigherFreeVoices) {
    DorvEngine engine(rate);
    engine.voice_note_on(60, 0.8);
    engine.voice_note_on(62, 0.8);
    engine.note_off(60);
    test::render(engine, test::seconds(1.0, rate));  // voice 0's release has ended
    EXPECT_EQ(engine.active_voices(), 1u);
    engine.voice_note_on(67, 0.8);
    EXPECT_EQ(engine.voice(0).note, 67);
    EXPECT_TRUE(engine.voice(0).sounding());
}

TEST(VoiceAllocation, StereoOffsetsAlternateAndResetToZero) {
    DorvEngine engine(rate);
    for (int i = 0; i < 4; ++i)
        engine.voice_note_on(static_cast<std::uint8_t>(60 + i), 0.8);
    EXPECT_EQ(engine.voice_pan(0), -1.0);
    EXPECT_EQ(engine.voice_pan(1), 1.0);
    EXPECT_EQ(engine.voice_pan(2), -1.0);
    EXPECT_EQ(engine.voice_pan(3), 1.0);
    engine.reset();
    for (std::size_t v = 0; v < 16; ++v)
        EXPECT_EQ(engine.voice_pan(v), 0.0);
    EXPECT_EQ(engine.active_voices(), 0u);
}

TEST(VoiceAllocation, VelocityIsClampedToTheUnitRange) {
    struct Case {
        double given;
        double stored;
    };
    for (const Case c : {Case{1.5, 1.0}, Case{-0.2, 0.0}, Case{0.4, 0.4},
                         Case{std::numeric_limits<double>::quiet_NaN(), 0.0}}) {
        DorvEngine engine(rate);
        engine.voice_note_on(60, c.given);
        EXPECT_DOUBLE_EQ(engine.voice(0).velocity, c.stored) << c.given;
    }
}

TEST(VoiceAllocation, RetriggerDuringAStealFadeKeepsThePendingNote) {
    DorvEngine engine(rate);
    fill_voices(engine);
    engine.voice_note_on(90, 0.8);  // voice 0 (note 40) fades for 90
    test::render(engine, 50);
    engine.voice_note_on(40, 0.8);  // the old note again: restarts on the fading voice
    EXPECT_EQ(engine.voice(0).note, 40);
    ASSERT_TRUE(engine.voice(0).pending_note.has_value());
    test::render(engine, 200);
    EXPECT_EQ(engine.voice(0).note, 90);
}

// A key that comes up while its note waits for a steal fade must not leave that note sounding
// with the key up.
TEST(VoiceAllocation, NoteOffDuringAStealFadeReachesThePendingNote) {
    struct Case {
        const char* name;
        void (*release)(DorvEngine&);
    };
    const Case cases[] = {
        {"note off", [](DorvEngine& e) { e.note_off(90); }},
        {"release all", [](DorvEngine& e) { e.release_all(); }},
    };
    for (const Case& c : cases) {
        DorvEngine engine(rate);
        fill_voices(engine);
        engine.voice_note_on(90, 0.8);
        test::render(engine, 20);
        c.release(engine);
        test::render(engine, 400);
        EXPECT_EQ(voices_playing(engine, 90), 0u) << c.name;
        // The stolen note stays stolen: it does not come back at full level after its fade.
        EXPECT_FALSE(engine.voice(0).sounding()) << c.name;
        for (std::size_t v = 0; v < 16; ++v) {
            const Voice& voice = engine.voice(v);
            EXPECT_FALSE(voice.sounding() && voice.vca_env.gate && voice.note == 90) << c.name;
        }
    }
}

TEST(VoiceAllocation, ArpeggioGateOffDuringAStealFadeLeavesNoStuckNote) {
    // At 400 BPM in sixth-beat steps with the shortest gate, each step's note ends 1.25 ms after
    // it began, inside the 4 ms fade of the voice it stole. Five keys over four octaves are 20
    // notes, more than there are voices, and the long release keeps every voice busy.
    DorvEngine engine(rate);
    EngineParams p;
    p.arp_on = true;
    p.arp_step = 1.0 / 6.0;
    p.arp_gate = 0.05;
    p.arp_octaves = 4;
    p.vca_release = 2.0;
    engine.set_params(p);
    engine.set_transport(0.0, 400.0);
    const std::uint8_t chord[] = {48, 51, 55, 58, 62};
    for (std::uint8_t n : chord)
        engine.arp_note_on(n, 0.8);
    std::size_t steal_samples = 0;
    for (int i = 0; i < 2 * 48000; ++i) {
        test::render(engine, 1);
        std::size_t gated = 0;
        for (std::size_t v = 0; v < 16; ++v) {
            gated += engine.voice(v).vca_env.gate ? 1 : 0;
            steal_samples += engine.voice(v).pending_note ? 1 : 0;
        }
        ASSERT_LE(gated, 1u) << "sample " << i;  // only the step's own note is held
    }
    EXPECT_GT(steal_samples, 0u);  // the arpeggio did steal

    for (std::uint8_t n : chord)
        engine.arp_key_up(n);
    test::render(engine, test::seconds(4.0, rate));
    EXPECT_EQ(engine.active_voices(), 0u);
}

TEST(VoiceAllocation, VoiceWhoseReleaseEndsDuringAStealFadeStartsThePendingNote) {
    DorvEngine engine(rate);
    EngineParams p;
    p.vca_release = 0.001;
    engine.set_params(p);
    fill_voices(engine);
    engine.voice_note_on(90, 0.8);  // voice 0 fades for 90
    engine.note_off(40);            // and its own release ends long before the fade does
    test::render(engine, 100);
    EXPECT_EQ(voices_playing(engine, 90), 1u);
}

TEST(SampleRate, RatesTheRendererCannotRunAtAreRefused) {
    struct Case {
        double rate;
        bool accepted;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case c :
         {Case{0.0, false}, Case{-48000.0, false}, Case{21.0, false}, Case{44.4, false},
          Case{nan, false}, Case{inf, false}, Case{44.5, true}, Case{96000.0, true}}) {
        DorvEngine engine(48000.0);
        engine.voice_note_on(60, 0.8);
        EXPECT_EQ(engine.set_sample_rate(c.rate), c.accepted) << c.rate;
        EXPECT_EQ(engine.sample_rate(), c.accepted ? c.rate : 48000.0) << c.rate;
        engine.reset();
        engine.voice_note_on(60, 0.8);
        const test::Stereo out = test::render(engine, 2000);
        EXPECT_TRUE(out.finite()) << c.rate;
        EXPECT_GT(out.peak(), 0.0) << c.rate;
    }
    EXPECT_EQ(DorvEngine(0.0).sample_rate(), DorvEngine::fallback_sample_rate);
}

}  // namespace
}  // namespace dorv

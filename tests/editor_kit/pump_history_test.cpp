// The pump's parameter path, echo matching, undo grouping and the undo and redo rules, with a
// fake context, a fake clock and a recorder in place of the window.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "bar_value_text.h"
#include "kit_fakes.h"
#include "knob_value_text.h"

namespace {

using namespace std::chrono_literals;
using editor_kit::ParamChange;
using editor_kit::SentValue;
using editor_kit::ValueOrigin;
using kit_fakes::Kit;

// A host that reports each applied change to the open editor at once.
void report_changes(Kit& k) {
    k.context->on_set = [&k](const std::string& id, float v) {
        k.state.param_value_changed(id, v);
    };
}

TEST(PumpParams, KnobTurnIsOneGestureAndItsEchoLightsNothingButStartsAnUndoStep) {
    Kit k;
    report_changes(k);
    const fw::SavedState before = k.context->get_state();
    k.turn("filter_cutoff", 0.6f);

    EXPECT_EQ(k.context->calls,
              (std::vector<std::string>{"begin filter_cutoff", "set filter_cutoff",
                                        "end filter_cutoff"}));
    ASSERT_EQ(k.ui->update_lists.size(), 1u);
    EXPECT_EQ(k.ui->update_lists[0], (std::vector<ParamChange>{{"filter_cutoff", 0, 0.6f}}));
    EXPECT_EQ(k.ui->list_origins, std::vector{ValueOrigin::own});
    ASSERT_EQ(k.ui->updates.size(), 1u);  // the echo still reaches the window, as its own value
    EXPECT_NEAR(k.ui->updates[0].value, 0.6f, 1e-6f);
    EXPECT_EQ(k.ui->update_origins, std::vector{ValueOrigin::own});

    EXPECT_FALSE(k.highlighted("filter_cutoff"));
    EXPECT_TRUE(k.d().echo_values.values.empty());  // used up by its notice
    EXPECT_TRUE(k.history().group_open);
    ASSERT_EQ(k.history().undo_list.size(), 1u);
    EXPECT_EQ(k.history().undo_list[0], before);

    // The same report again is no echo any more.
    k.state.param_value_changed("filter_cutoff", 0.6f);
    EXPECT_TRUE(k.highlighted("filter_cutoff"));
    EXPECT_EQ(k.ui->update_origins.back(), ValueOrigin::outside);
}

TEST(PumpParams, EmptyQueuePostsNothingAndCallsNothing) {
    Kit k;
    k.state.pump();
    EXPECT_TRUE(k.context->calls.empty());
    EXPECT_TRUE(k.ui->update_lists.empty());
    EXPECT_TRUE(k.ui->preset_lists.empty());
    EXPECT_EQ(k.context->get_state_calls, 0);
}

TEST(PumpParams, EveryValueSentIsAnEchoUntilReportedEvenWhenReportsLag) {
    Kit k;
    k.d().param_queue->append({"noise", 0, 0.2f});
    k.d().param_queue->append({"noise", 0, 0.3f});
    k.state.pump();
    k.turn("noise", 0.4f);  // a later pass, before the host reported the first two
    ASSERT_EQ(k.context->sent.size(), 3u);
    EXPECT_FLOAT_EQ(k.context->sent[0].value, 0.2f);
    EXPECT_FLOAT_EQ(k.context->sent[1].value, 0.3f);
    EXPECT_EQ(k.ui->update_lists.at(0).size(), 2u);

    for (float v : {0.2f, 0.3f, 0.4f})
        k.state.param_value_changed("noise", v);
    EXPECT_FALSE(k.highlighted("noise"));
    // Only the newest goes on to the window: the older ones would put the control back.
    EXPECT_EQ(k.ui->updates, (std::vector<ParamChange>{{"noise", 0, 0.4f}}));
    EXPECT_EQ(k.ui->update_origins, std::vector{ValueOrigin::own});
    EXPECT_FALSE(k.d().echo_values.values.contains("noise"));
    EXPECT_TRUE(k.history().group_open);  // still one gesture for the undo history
    EXPECT_EQ(k.history().undo_list.size(), 1u);
}

TEST(PumpParams, AReportOfALaterValueUsesUpTheEarlierOnes) {
    Kit k;
    for (float v : {0.2f, 0.3f, 0.4f})
        k.d().param_queue->append({"noise", 0, v});
    k.state.pump();
    // A host that reports only the latest of several changes.
    k.state.param_value_changed("noise", 0.3f);
    EXPECT_FALSE(k.highlighted("noise"));
    EXPECT_TRUE(k.ui->updates.empty());  // 0.4 is still on its way
    EXPECT_EQ(k.d().echo_values.values.at("noise"), (std::deque{SentValue{0.4f, true}}));
    k.state.param_value_changed("noise", 0.2f);  // no longer in flight: from outside
    EXPECT_TRUE(k.highlighted("noise"));
    EXPECT_EQ(k.ui->update_origins, std::vector{ValueOrigin::outside});
}

TEST(PumpParams, APresetLoadOvertakesAControlsValuesStillInFlight) {
    Kit k;
    k.turn("filter_cutoff", 0.3f);
    k.state.apply_factory_preset(std::array{FactoryParam{"filter_cutoff", 0, 0.7f}});
    EXPECT_EQ(k.ui->list_origins, (std::vector{ValueOrigin::own, ValueOrigin::outside}));

    k.state.param_value_changed("filter_cutoff", 0.3f);  // the knob's value, reported late
    EXPECT_TRUE(k.ui->updates.empty());
    k.state.param_value_changed("filter_cutoff", 0.7f);
    EXPECT_EQ(k.ui->update_origins, std::vector{ValueOrigin::outside});  // not the window's own
    EXPECT_FALSE(k.highlighted("filter_cutoff"));
}

TEST(PumpParams, AHostThatNeverReportsLeavesABoundedEchoList) {
    Kit k;
    for (int i = 0; i < 100; ++i)
        k.d().param_queue->append({"noise", 0, static_cast<float>(i) / 100});
    k.state.pump();
    const std::deque<SentValue>& kept = k.d().echo_values.values.at("noise");
    ASSERT_EQ(kept.size(), editor_kit::max_echoes_per_id);
    EXPECT_FLOAT_EQ(kept.front().value, 0.36f);  // the oldest ones went
    EXPECT_FLOAT_EQ(kept.back().value, 0.99f);
}

TEST(PumpParams, EnumValueOffItsStepComesBackAsAnOutsideChange) {
    Kit k;
    report_changes(k);
    k.turn("osc1_range", 0.6f);  // step 2 of 0..4 is sent as 0.5
    EXPECT_FLOAT_EQ(k.context->sent.at(0).value, 0.5f);
    EXPECT_TRUE(k.highlighted("osc1_range"));
    // Left for a later report.
    EXPECT_EQ(k.d().echo_values.values.at("osc1_range"), (std::deque{SentValue{0.6f, true}}));
}

// The parameter's float round trip gives 0.49999997 back for GATE's 0.5 (plain 0.525), whose
// read-out would then round to 52% instead of 53%. Every knob and bar, reset as a double-click
// resets it, must read as its reset value after the echo.
TEST(PumpParams, EchoOfAResetKeepsTheReadOutOfTheResetValue) {
    struct Reset {
        const char* param;     // what the control sends
        const char* read_out;  // the read-out's id
        float value;           // the double-click value
        bool bar;
    };
    const Reset resets[] = {
        {"pitch_wheel", "pitch_wheel", 0.5f, false},
        {"tune", "tune", 0.5f, false},
        {"osc1_pitch", "osc1_pitch", 0.5f, false},
        {"osc2_pitch", "osc2_pitch", 0.5f, false},
        {"osc1_width", "osc1_width", 0.5f, false},
        {"osc2_width", "osc2_width", 0.5f, false},
        {"glide", "glide", 0.5f, false},
        {"pitch_mod", "pitch_mod", 0.5f, false},
        {"filter_cutoff", "filter_cutoff", 0.5f, false},
        {"filter_resonance", "filter_resonance", 0.5f, false},
        {"filter_control", "filter_control", 0.5f, false},
        {"filter_mod", "filter_mod", 0.5f, false},
        {"key_track", "key_track", 0.5f, false},
        {"ring_mod", "ring_mod", 0.5f, false},
        {"ring_mod_lfo", "ring_mod_lfo", 0.5f, false},
        {"osc1_level", "osc1_level", 0.5f, false},
        {"osc2_level", "osc2_level", 0.5f, false},
        {"ext_level", "ext_level", 0.5f, false},
        {"noise", "noise", 0.5f, false},
        {"output_level", "output_level", 0.5f, false},
        {"vca_level", "vca_level", 0.5f, false},
        {"vca_attack", "vca_attack", 0.5f, false},
        {"vca_decay", "vca_decay", 0.5f, false},
        {"vca_sustain", "vca_sustain_repeat", 0.5f, false},
        {"vca_release", "vca_release", 0.5f, false},
        {"ctrl_attack", "ctrl_attack", 0.5f, false},
        {"ctrl_decay", "ctrl_decay", 0.5f, false},
        {"ctrl_delay", "ctrl_delay_repeat", 0.5f, false},
        {"control_rate", "control_rate", 0.5f, false},
        {"lfo_variation", "lfo_variation", 0.0f, false},
        {"arp_gate", "arp_gate", 0.5f, false},
        {"arp_swing", "arp_swing", 0.0f, false},
        {"pan", "pan", 0.5f, true},
        {"spread", "spread", 0.0f, true},
        {"super_saw", "super_saw", 0.0f, true},
        {"super_detune", "super_detune", 0.35f, true},
    };
    const auto text = [](const Reset& r, float v) {
        return r.bar ? bar_value_text(r.read_out, v) : knob_value_text(r.read_out, v);
    };
    for (const Reset& r : resets) {
        SCOPED_TRACE(r.param);
        Kit k;
        report_changes(k);
        k.turn(r.param, r.value);
        ASSERT_EQ(k.ui->updates.size(), 1u);
        EXPECT_EQ(k.ui->update_origins.at(0), ValueOrigin::own);
        EXPECT_FALSE(text(r, r.value).empty());
        EXPECT_EQ(text(r, k.ui->updates[0].value), text(r, r.value));
    }
    Kit k;
    report_changes(k);
    k.turn("arp_gate", 0.5f);
    EXPECT_EQ(knob_value_text("arp_gate", k.ui->updates.at(0).value), "53%");
}

TEST(ChangeNotices, EchoMatchesOnlyStrictlyWithinTolerance) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float stored, reported;
        bool echo;
    };
    const Case cases[] = {
        {0.5f, 0.5f, true},     {0.5f, 0.50009f, true},
        {0.5f, 0.5001f, false},  // 0.0001 apart is no longer the echo
        {0.5f, nan, false},     {nan, nan, false},
    };
    for (const Case& c : cases) {
        Kit k;
        k.d().echo_values.values["noise"] = {SentValue{c.stored, true}};
        k.state.param_value_changed("noise", c.reported);
        SCOPED_TRACE(testing::Message() << c.stored << " vs " << c.reported);
        EXPECT_EQ(k.highlighted("noise"), !c.echo);
        EXPECT_EQ(k.d().echo_values.values.contains("noise"), !c.echo);
        EXPECT_TRUE(k.history().group_open);  // either way it is what happened to the sound
        EXPECT_EQ(k.ui->updates.size(), 1u);
    }
}

TEST(UndoGrouping, ChangesUnder600MsApartAreOneStepClosedByThePump) {
    Kit k;
    k.state.param_value_changed("noise", 0.1f);
    k.clock.advance(500ms);
    k.state.param_value_changed("pan", 0.3f);
    EXPECT_EQ(k.history().undo_list.size(), 1u);

    k.clock.advance(599ms);
    k.state.pump();
    EXPECT_TRUE(k.history().group_open);
    EXPECT_EQ(k.context->get_state_calls, 0);

    k.params->noise.set_normalized(0.1f);  // what the plugin now holds
    k.clock.advance(1ms);
    k.state.pump();
    EXPECT_FALSE(k.history().group_open);
    EXPECT_EQ(k.context->get_state_calls, 1);
    EXPECT_EQ(k.history().current, k.context->get_state());

    k.history().redo_list.push_back({});
    k.state.param_value_changed("noise", 0.2f);
    EXPECT_EQ(k.history().undo_list.size(), 2u);
    EXPECT_TRUE(k.history().redo_list.empty());  // a new step drops what could be redone
}

TEST(UndoGrouping, RecordingPausesFor250MsAfterAnUndo) {
    Kit k;
    report_changes(k);
    k.turn("noise", 0.4f);
    k.clock.advance(600ms);
    k.undo();
    ASSERT_EQ(k.context->restored.size(), 1u);
    const auto last_change = k.history().last_change;

    k.clock.advance(249ms);
    k.state.param_value_changed("pan", 0.9f);
    EXPECT_TRUE(k.highlighted("pan"));
    EXPECT_FALSE(k.history().group_open);
    EXPECT_EQ(k.history().last_change, last_change);
    EXPECT_EQ(k.history().redo_list.size(), 1u);

    k.clock.advance(1ms);  // exactly at the end of the pause
    k.state.param_value_changed("pan", 0.8f);
    EXPECT_TRUE(k.history().group_open);
    EXPECT_TRUE(k.history().redo_list.empty());
}

TEST(UndoRedo, UndoClosesTheOpenGroupAndRestoresItsStartThenRedoReturns) {
    Kit k;
    report_changes(k);
    const fw::SavedState before = k.context->get_state();
    k.turn("filter_cutoff", 0.9f);
    const fw::SavedState after = k.context->get_state();

    k.undo();  // same instant: the group is still open
    ASSERT_EQ(k.context->restored.size(), 1u);
    EXPECT_EQ(k.context->restored[0], before);
    EXPECT_EQ(k.history().redo_list, (std::vector<fw::SavedState>{after}));
    EXPECT_FALSE(k.history().group_open);
    EXPECT_EQ(k.ui->refreshes, 1);        // at once ...
    EXPECT_EQ(k.ui->later_refreshes, 1);  // ... and 120 ms later

    k.redo();
    ASSERT_EQ(k.context->restored.size(), 2u);
    EXPECT_EQ(k.context->restored[1], after);
    EXPECT_NEAR(k.params->filter_cutoff.normalized_value(), 0.9f, 1e-6f);
}

TEST(UndoRedo, RedoDuringAGroupAndUndoOfNothingDoNothing) {
    Kit k;
    k.undo();
    EXPECT_TRUE(k.context->restored.empty());
    EXPECT_EQ(k.context->get_state_calls, 0);

    report_changes(k);
    k.turn("noise", 0.5f);
    k.clock.advance(600ms);
    k.undo();
    k.clock.advance(300ms);
    k.turn("noise", 0.7f);  // opens a new group; the redo list is emptied
    k.history().redo_list.push_back(k.history().current);
    k.redo();
    EXPECT_EQ(k.context->restored.size(), 1u);
    EXPECT_EQ(k.history().redo_list.size(), 1u);
    k.clock.advance(600ms);
    k.state.pump();  // the redo was not kept for later
    EXPECT_EQ(k.context->restored.size(), 1u);
}

TEST(UndoRedo, SixtyFifthStepDropsTheOldest) {
    Kit k;
    report_changes(k);
    for (int i = 1; i <= 65; ++i) {
        k.turn("noise", static_cast<float>(i) * 0.01f);
        k.clock.advance(600ms);
        k.state.pump();
    }
    EXPECT_EQ(k.history().undo_list.size(), 64u);
    for (int i = 0; i < 65; ++i) {
        k.undo();
        k.clock.advance(300ms);
    }
    EXPECT_EQ(k.context->restored.size(), 64u);                  // the 65th undo found nothing
    EXPECT_FLOAT_EQ(k.params->noise.normalized_value(), 0.01f);  // not the opening state
}

TEST(UndoRedo, RedoThatWouldMake65StepsDropsTheOldest) {
    editor_kit::UndoHistory h({}, editor_kit::KitTime{});
    for (int i = 0; i < 64; ++i)
        h.undo_list.push_back(fw::SavedState{std::to_string(i), {}, {}});
    h.redo_list.push_back(fw::SavedState{"redo", {}, {}});
    ASSERT_TRUE(h.take_redo_target());
    EXPECT_EQ(h.undo_list.size(), 64u);
    EXPECT_EQ(h.undo_list.front().version, "1");
}

}  // namespace

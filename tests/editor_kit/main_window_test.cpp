// The editor's writes into the real window and the window's callbacks into the kit's queues,
// on one thread with an offscreen QGuiApplication.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <limits>

#include "editor_kit/param_dispatch.h"
#include "editor_kit/param_display.h"
#include "editor_kit/ui_callbacks.h"
#include "main_window.h"
#include "note_list_model.h"
#include "plugin/src/params/synth_params.h"
#include "tests/ui/quick_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace editor_kit;

// GoogleTest builds a fresh fixture, and so a fresh window, for each test, so properties written
// by one test do not carry over to the next. Nothing turns the event loop unless a test asks for
// it, so the window's timers do not fire between ordinary lines of a test.
class MainWindowTest : public testing::Test {
  protected:
    // The application object has to exist before a Qt Quick window can be made. A failed ASSERT
    // here makes GoogleTest skip the test body, so the bodies may use window_ without a null
    // check.
    void SetUp() override {
        quick_fixture::app();
        auto created = create_main_window();
        ASSERT_TRUE(created) << created.error();
        window_ = std::move(*created);
    }
    QVariant get(const char* name) const { return window_->get(name); }
    // Calls a signal or method of the window by name, as the QML side would. The lookup happens at
    // run time and fails if the name or argument types do not match, so arguments are wrapped in
    // Q_ARG with the declared types. Caller and window share a thread, so direct handlers have
    // finished when this returns. The ASSERT leaves only this helper; the test itself goes on.
    template <class... Args>
    void raise(const char* signal, Args... args) {
        ASSERT_TRUE(QMetaObject::invokeMethod(window_->window(), signal, args...)) << signal;
    }
    std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, StartsHiddenAtItsDesignSizeWithTheInterfaceDefaults) {
    QQuickWindow* w = window_->window();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->title(), "Tarvex Moskel Jorl Zorp");
    EXPECT_EQ(w->size(), QSize(1320, 780));
    EXPECT_EQ(w->minimumSize(), QSize(1320, 780));
    EXPECT_FLOAT_EQ(get("filter_cutoff").toFloat(), 0.2425f);
    EXPECT_EQ(get("osc2_wave").toInt(), 2);
    EXPECT_EQ(get("preset_name").toString(), "Init Moskel Zorp");
    EXPECT_EQ(get("ab_slot").toString(), "A");
    EXPECT_FLOAT_EQ(get("vca_sustain_repeat").toFloat(), 0.45f);
    // An undeclared property reads back as an invalid QVariant, so a table entry without its
    // window property fails here by id. An empty highlight name means the parameter has no change
    // dot.
    for (const ParamInfo& p : param_infos()) {
        EXPECT_TRUE(get(p.id.c_str()).isValid()) << p.id;
        if (!p.highlight.empty()) {
            EXPECT_EQ(get(p.highlight.c_str()), QVariant(false)) << p.id;
        }
    }
    // Looked up by objectName, so renaming a timer in the QML breaks this. Both must already run
    // while the window is still hidden.
    auto* keyboard_timer = w->findChild<QObject*>("keyboard_timer");
    auto* editor_timer = w->findChild<QObject*>("editor_timer");
    ASSERT_TRUE(keyboard_timer && editor_timer);
    EXPECT_EQ(keyboard_timer->property("interval").toInt(), 60);
    EXPECT_EQ(editor_timer->property("interval").toInt(), 16);
    EXPECT_TRUE(keyboard_timer->property("running").toBool());
    EXPECT_TRUE(editor_timer->property("running").toBool());
}

TEST_F(MainWindowTest, ShowParamValueWritesEachKindInTheWindowsForm) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* id;
        float value;
        QVariant shown;
    };
    // A float is written as it is, a choice as its step index and a switch as a bool. For the
    // five-step osc1_range, 0.6 * 4 = 2.4 gives index 2. A switch shows on from 0.5, and NaN shows
    // it as off.
    const Case cases[] = {
        {"filter_cutoff", 0.3f, 0.3f}, {"arp_rate", 0.125f, 1},  // 0.5 rounds away from zero
        {"osc1_range", 0.6f, 2},       {"noise_sh", 0.5f, true}, {"noise_sh", nan, false},
    };
    for (const Case& c : cases) {
        show_param_value(*window_, c.id, c.value);
        EXPECT_EQ(get(c.id), c.shown) << c.id << " " << c.value;
    }
    show_param_value(*window_, "vca_sustain_repeat", 0.9f);  // composite: no parameter
    EXPECT_FLOAT_EQ(get("vca_sustain_repeat").toFloat(), 0.45f);
}

// Two parameters share one display. With single changes the one shown last decides: a vca_repeat
// above 0.001 drops the display to 0, yet a vca_sustain of 0.4 shown afterwards replaces that 0
// although the repeat is still 0.0011.
TEST_F(MainWindowTest, DualDisplaysFollowChangesAndARefreshReadsBothValues) {
    show_param_value(*window_, "vca_repeat", 0.001f);  // not above 0.001: still off
    EXPECT_FLOAT_EQ(get("vca_sustain_repeat").toFloat(), 0.45f);
    show_param_value(*window_, "vca_repeat", 0.0011f);
    EXPECT_FLOAT_EQ(get("vca_sustain_repeat").toFloat(), 0.0f);
    show_param_value(*window_, "vca_sustain", 0.4f);
    EXPECT_FLOAT_EQ(get("vca_sustain_repeat").toFloat(), 0.4f);

    SynthParams params;
    params.vca_repeat.set_normalized(0.5f);
    params.ctrl_delay.set_normalized(0.3f);
    params.osc1_range.set_index(4);
    // A refresh has both values of a pair at hand, so the repeat of 0.5 wins and the display reads
    // 0 whatever the sustain is.
    refresh_all_params(*window_, params);
    EXPECT_FLOAT_EQ(get("vca_sustain_repeat").toFloat(), 0.0f);
    EXPECT_NEAR(get("ctrl_delay_repeat").toFloat(), 0.3f, 1e-6f);
    EXPECT_EQ(get("osc1_range").toInt(), 4);
    EXPECT_NEAR(get("filter_cutoff").toFloat(), params.filter_cutoff.normalized_value(), 1e-7f);
}

// The window remembers the last value sent for each id, and show_own_value lets a report through
// only if it matches that value or nothing was sent. No callbacks are installed here, so this
// memory does not depend on install_ui_callbacks.
TEST_F(MainWindowTest, OwnValuesComingBackLandOnlyWhileTheyAreTheLastOneSent) {
    show_own_value(*window_, "noise", 0.3f);  // nothing sent yet: shown like any value
    EXPECT_FLOAT_EQ(get("noise").toFloat(), 0.3f);

    // The user moved on to 0.42 and 0.44 (the controls write the property themselves).
    for (double v : {0.42, 0.44}) {
        // The property is set before the signal is raised, because the signal alone records the
        // value and is not what moves the display.
        window_->set("noise", v);
        raise("param_changed", Q_ARG(QString, "noise"), Q_ARG(int, 0), Q_ARG(double, v));
    }
    show_own_value(*window_, "noise", 0.42f);  // older than the last sent: dropped
    EXPECT_FLOAT_EQ(get("noise").toFloat(), 0.44f);
    show_own_value(*window_, "noise", 0.44005f);  // the last one, within the echo tolerance
    EXPECT_FLOAT_EQ(get("noise").toFloat(), 0.44005f);
    show_param_value(*window_, "noise", 0.1f);  // from outside: always lands
    EXPECT_FLOAT_EQ(get("noise").toFloat(), 0.1f);
    // 0.42 matches neither the last sent 0.44 nor the outside value 0.1, so it is dropped.
    show_own_value(*window_, "noise", 0.42f);  // a late report still cannot put it back
    EXPECT_FLOAT_EQ(get("noise").toFloat(), 0.1f);

    // Switches and BYPASS count as 1 or 0.
    raise("param_toggled", Q_ARG(QString, "arp_on"), Q_ARG(int, 0), Q_ARG(bool, true));
    // This signal carries no id; its value is filed under "bypass". An id that was never sent,
    // such as pan below, gives nullopt rather than 0.
    raise("bypass_toggled", Q_ARG(bool, false));
    EXPECT_EQ(window_->last_sent("arp_on"), 1.0f);
    EXPECT_EQ(window_->last_sent("bypass"), 0.0f);
    EXPECT_EQ(window_->last_sent("pan"), std::nullopt);
}
TEST_F(MainWindowTest, HighlightsPresetListAndKeyboardDisplay) {
    set_param_highlight(*window_, "filter_cutoff", true);
    // This parameter has no highlight property, so the call must leave the window without one
    // instead of creating it.
    set_param_highlight(*window_, "vca_hold_switch", true);
    EXPECT_EQ(get("filter_cutoff_highlight"), QVariant(true));
    EXPECT_FALSE(get("vca_hold_switch_highlight").isValid());

    set_preset_list(*window_, {"Init Moskel Zorp", "Mine"}, std::string("Mine"));
    EXPECT_EQ(get("preset_names").toStringList(), (QStringList{"Init Moskel Zorp", "Mine"}));
    EXPECT_EQ(get("preset_name").toString(), "Mine");
    EXPECT_EQ(get("save_as_name").toString(), "Mine");
    // Without a current preset only the list is replaced; the shown name stays "Mine" even though
    // the new list lacks it.
    set_preset_list(*window_, {"Init Moskel Zorp"}, std::nullopt);
    EXPECT_EQ(get("preset_names").toStringList().size(), 1);
    EXPECT_EQ(get("preset_name").toString(), "Mine");

    EditorShared shared{std::make_shared<std::atomic<std::uint32_t>>(5),
                        std::make_shared<HeldNotes>(), std::make_shared<KeyEventQueue>()};
    for (std::uint8_t n : {60, 64, 67})
        shared.held_notes->add(n);
    refresh_keyboard_display(*window_, shared);
    EXPECT_EQ(get("voice_count").toInt(), 5);
    auto* model = qobject_cast<NoteListModel*>(get("held_notes").value<QObject*>());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->notes(), (QList<int>{60, 64, 67}));
    shared.held_notes->add(72);
    refresh_keyboard_display(*window_, shared);
    // The same model object must be kept and updated in place, so anything in the window bound to
    // it stays connected.
    EXPECT_EQ(qobject_cast<NoteListModel*>(get("held_notes").value<QObject*>()), model);
    EXPECT_EQ(model->notes(), (QList<int>{60, 64, 67, 72}));
}

TEST_F(MainWindowTest, CallbacksReachTheQueues) {
    KitQueues queues{std::make_shared<ParamQueue>(), std::make_shared<PresetQueue>(),
                     std::make_shared<HistoryQueue>(), std::make_shared<RecentChanges>()};
    auto shared = std::make_shared<EditorShared>(
        EditorShared{std::make_shared<std::atomic<std::uint32_t>>(0), std::make_shared<HeldNotes>(),
                     std::make_shared<KeyEventQueue>()});
    install_ui_callbacks(*window_, queues, shared, steady_kit_clock());

    raise("param_changed", Q_ARG(QString, "noise"), Q_ARG(int, 0), Q_ARG(double, 0.25));
    raise("param_toggled", Q_ARG(QString, "arp_on"), Q_ARG(int, 3), Q_ARG(bool, false));
    // bypass_clicked runs the window's handler, which sets the property and also queues 1. Raising
    // bypass_toggled directly only queues 0, so the property stays true.
    raise("bypass_clicked", Q_ARG(bool, true));  // the window's own BYPASS handler
    raise("bypass_toggled", Q_ARG(bool, false));
    EXPECT_EQ(get("bypass"), QVariant(true));
    EXPECT_EQ(
        queues.params->take_all(),
        (std::vector<ParamChange>{
            {"noise", 0, 0.25f}, {"arp_on", 3, 0.0f}, {"bypass", 0, 1.0f}, {"bypass", 0, 0.0f}}));

    raise("next_preset_clicked");
    raise("previous_preset_clicked");
    raise("preset_selected", Q_ARG(QString, "Mine"));
    // The spaces around the name reach the queue unchanged; the callback does not trim.
    raise("save_requested", Q_ARG(QString, "  Pad "));
    EXPECT_EQ(queues.presets->take_all(),
              (std::vector<PresetCommand>{StepPreset{1}, StepPreset{-1}, LoadPreset{"Mine"},
                                          SaveAsPreset{"  Pad "}}));

    raise("undo");
    raise("undo_clicked");
    raise("redo");
    EXPECT_EQ(queues.history->take_all(),
              (std::vector<HistoryCommand>{undo_command, undo_command, redo_command}));

    // Notes are limited to 0..127, so -5 becomes 0 and 300 becomes 127, while the velocity is not
    // limited. Kind 0 is a press and kind 1 a release, which carries velocity 0.
    raise("note_on", Q_ARG(int, -5), Q_ARG(double, 1.7));
    raise("note_on", Q_ARG(int, 300), Q_ARG(double, 0.5));
    raise("note_off", Q_ARG(int, 64));
    const std::vector<KeyEvent>& keys = shared->key_events->events;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].kind, 0);
    EXPECT_EQ(keys[0].note, 0);
    EXPECT_FLOAT_EQ(keys[0].velocity, 1.7f);  // kept as given
    EXPECT_EQ(keys[1].note, 127);
    EXPECT_EQ(keys[2].kind, 1);
    EXPECT_EQ(keys[2].note, 64);
    EXPECT_EQ(keys[2].velocity, 0.0f);

    raise("ab_selected", Q_ARG(QString, "B"));
    EXPECT_EQ(get("ab_slot").toString(), "B");

    // The 60 ms timer carries the voice count in; the 16 ms one lights a fresh outside change.
    shared->voice_count->store(7);
    // A time 10 s ahead counts as age 0, so the highlight cannot expire while the waits below turn
    // the event loop and let the timers fire.
    queues.recent_changes->times["pan"] = std::chrono::steady_clock::now() + 10s;
    QTRY_COMPARE_WITH_TIMEOUT(get("voice_count").toInt(), 7, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(get("pan_highlight").toBool(), true, 2000);
}

// The limit is strict: 399 ms is still lit, 400 ms is not. Passing `now` in keeps the result
// independent of how long the test takes.
TEST_F(MainWindowTest, HighlightLastsUnder400Ms) {
    RecentChanges recent;
    const KitTime now = std::chrono::steady_clock::now();
    recent.times = {{"noise", now - 399ms}, {"pan", now - 400ms}, {"glide", now + 5ms}};
    // Lit beforehand, so the check proves that the pass switches an expired highlight off.
    window_->set("pan_highlight", true);
    highlight_pass(*window_, recent, now);
    EXPECT_EQ(get("noise_highlight"), QVariant(true));
    EXPECT_EQ(get("pan_highlight"), QVariant(false));
    EXPECT_EQ(get("glide_highlight"), QVariant(true));  // a later time counts as 0 ms
    // The pass only reads the times; expired entries stay in the map.
    EXPECT_EQ(recent.times.size(), 3u);
}

}  // namespace

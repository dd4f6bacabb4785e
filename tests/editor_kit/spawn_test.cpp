// The real editor: spawned on a UI thread of its own with the offscreen platform, driven through
// the window, and closed. One UI loop per process, so the whole life is one test.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickWindow>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>

#include "editor_kit/editor_kit.h"
#include "editor_kit/kit_state.h"
#include "editor_kit/ui_loop.h"
#include "plugin/src/params/synth_params.h"
#include "spawned_window.h"

namespace {

using namespace std::chrono_literals;
using spawned_window::eventually;
using spawned_window::on_ui_window;

// Records what the kit sets, from whichever thread it calls.
class SharedContext : public fw::EditorContext {
  public:
    explicit SharedContext(std::shared_ptr<SynthParams> params)
        : params_(std::move(params)), lookup_(build_param_list(*params_)) {}
    void begin_set_parameter(const fw::ParamRef&) override {}
    void set_parameter_normalized(const fw::ParamRef& p, float v) override {
        std::lock_guard lock(mutex_);
        if (const std::string* id = lookup_.id_of(p)) sets_.emplace_back(*id, v);
    }
    void end_set_parameter(const fw::ParamRef&) override {}
    fw::SavedState get_state() override { return fw::capture_state(lookup_.entries(), "0.4.1"); }
    bool set_state(const fw::SavedState&) override { return true; }

    bool was_set(const std::string& id, float v) {
        std::lock_guard lock(mutex_);
        return std::find(sets_.begin(), sets_.end(), std::pair{id, v}) != sets_.end();
    }

  private:
    std::shared_ptr<SynthParams> params_;
    fw::ParamLookup lookup_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, float>> sets_;
};

TEST(SpawnEditor, OpensDrivesAndClosesTheRealWindow) {
    const auto appdata = spawned_window::prepare("kit_spawn_appdata");
    auto params = std::make_shared<SynthParams>();
    auto shared = spawned_window::editor_shared();
    auto context = std::make_shared<SharedContext>(params);

    auto spawned = editor_kit::spawn_editor(params, shared, context);
    ASSERT_TRUE(spawned) << spawned.error().message;
    EXPECT_EQ(spawned->handle.editor_id(), 1u);

    const auto ui_thread = on_ui_window([](QQuickWindow&) { return std::this_thread::get_id(); });
    ASSERT_TRUE(ui_thread);
    EXPECT_NE(*ui_thread, std::this_thread::get_id());
    EXPECT_TRUE(eventually([] {
        return on_ui_window([](QQuickWindow& w) { return w.isVisible(); }).value_or(false);
    }));
    const auto names = on_ui_window([](QQuickWindow& w) { return w.property("preset_names"); });
    ASSERT_TRUE(names);
    EXPECT_EQ(names->toStringList().size(), 36);  // no bank file: initial entry and factory

    // Window → pump → context.
    on_ui_window([](QQuickWindow& w) {
        return QMetaObject::invokeMethod(&w, "param_changed", Q_ARG(QString, "noise"),
                                         Q_ARG(int, 0), Q_ARG(double, 0.25));
    });
    EXPECT_TRUE(eventually([&] { return context->was_set("noise", 0.25f); }));

    // Plugin → window.
    spawned->state.param_value_changed("filter_cutoff", 0.7f);
    EXPECT_TRUE(eventually([] {
        return on_ui_window([](QQuickWindow& w) {
                   return w.property("filter_cutoff").toFloat();
               }).value_or(0.0f) == 0.7f;
    }));

    // A flood of reports while the UI thread is busy reaches the window in one pass: the last
    // value of each parameter, in the order of the last reports (the dual knob follows the
    // sustain reported after the repeat).
    auto cutoff_changes = on_ui_window([](QQuickWindow& w) {
        return std::shared_ptr<QSignalSpy>(new QSignalSpy(&w, SIGNAL(filter_cutoffChanged())));
    });
    ASSERT_TRUE(cutoff_changes);
    std::promise<void> busy;
    std::promise<void> release;
    editor_kit::post_to_ui([&busy, done = release.get_future().share()] {
        busy.set_value();
        done.wait();
    });
    busy.get_future().wait();
    for (int i = 1; i <= 1000; ++i)
        spawned->state.param_value_changed("filter_cutoff", static_cast<float>(i) / 1000.0f);
    for (const auto& [id, value] :
         {std::pair{"vca_sustain", 0.3f}, {"vca_repeat", 0.2f}, {"vca_sustain", 0.6f}})
        spawned->state.param_value_changed(id, value);
    release.set_value();
    const auto shown = on_ui_window([cutoff_changes](QQuickWindow& w) {
        return std::tuple{w.property("filter_cutoff").toFloat(),
                          w.property("vca_sustain_repeat").toFloat(), (*cutoff_changes)->count()};
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, std::tuple(1.0f, 0.6f, 1));
    on_ui_window([&cutoff_changes](QQuickWindow&) {
        cutoff_changes.reset();  // the spy goes on the thread it lives on
        return true;
    });

    // Close: the wait ends and the window goes on the UI thread.
    auto released_on = std::make_shared<std::promise<std::thread::id>>();
    on_ui_window([released_on](QQuickWindow& w) {
        QObject::connect(&w, &QObject::destroyed,
                         [released_on] { released_on->set_value(std::this_thread::get_id()); });
        return QMetaObject::invokeMethod(&w, "close", Qt::QueuedConnection);
    });
    auto waited = std::async(std::launch::async, [h = std::move(spawned->handle)]() mutable {
        editor_kit::wait_until_closed(std::move(h));
    });
    ASSERT_EQ(waited.wait_for(5s), std::future_status::ready);
    auto released = released_on->get_future();
    ASSERT_EQ(released.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(released.get(), *ui_thread);

    // The loop has ended: posts are refused, and notices go nowhere without harm.
    EXPECT_TRUE(eventually([] { return !editor_kit::ui_loop_running(); }));
    EXPECT_FALSE(editor_kit::post_to_ui([] {}));
    spawned->state.param_value_changed("filter_cutoff", 0.1f);

    // The pump lives on but leaves the plugin alone once the editor has closed.
    spawned->state.data()->param_queue->append({"noise", 0, 0.75f});
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(context->was_set("noise", 0.75f));

    // A second editor cannot reach a UI loop that has ended.
    auto again = editor_kit::spawn_editor(params, shared, context);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "el hilo de UI no está vivo");
    std::filesystem::remove_all(appdata);
}

}  // namespace

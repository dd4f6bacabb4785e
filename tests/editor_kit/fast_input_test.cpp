// Fast input on the real window while the host writes every value back: the editor spawned on
// its UI thread (offscreen) with its pump, over a host that applies each change and reports it
// to the editor 30 ms later from a thread of its own. Every wheel notch and key press must count,
// a fast drag's read-out must never step back, and the change dot must light only for changes
// from outside. One UI loop per process, so the whole life is one test.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "editor_kit/editor_kit.h"
#include "editor_kit/ui_loop.h"
#include "knob_rules.h"
#include "plugin/src/params/synth_params.h"
#include "spawned_window.h"

namespace {

using namespace std::chrono_literals;
using spawned_window::eventually;
using spawned_window::main_window;
using spawned_window::on_ui_window;
using Clock = std::chrono::steady_clock;

constexpr auto report_delay = 30ms;

// Applies each change at once and reports the value it now holds to the editor after
// report_delay, in order, from its own thread: a host whose change notices lag behind.
class LaggingHost : public fw::EditorContext {
  public:
    explicit LaggingHost(std::shared_ptr<SynthParams> params)
        : params_(std::move(params)), lookup_(build_param_list(*params_)) {
        thread_ = std::thread([this] { run(); });
    }
    ~LaggingHost() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void attach(editor_kit::KitEditorState state) {
        std::lock_guard lock(mutex_);
        editor_ = std::move(state);
    }

    void begin_set_parameter(const fw::ParamRef&) override {}
    void set_parameter_normalized(const fw::ParamRef& p, float v) override {
        p.set_normalized(v);
        const std::string* id = lookup_.id_of(p);
        if (!id) return;
        std::lock_guard lock(mutex_);
        reports_.push_back({Clock::now() + report_delay, *id, p.normalized_value()});
        ++sets_;
        wake_.notify_all();
    }
    void end_set_parameter(const fw::ParamRef&) override {}
    fw::SavedState get_state() override { return fw::capture_state(lookup_.entries(), "0.4.1"); }
    bool set_state(const fw::SavedState& state) override {
        fw::restore_state(lookup_.entries(), state);
        return true;
    }

    int sets() {
        std::lock_guard lock(mutex_);
        return sets_;
    }
    // Every change has been reported (the last report included).
    bool idle() {
        std::lock_guard lock(mutex_);
        return reports_.empty();
    }

  private:
    struct Report {
        Clock::time_point due;
        std::string id;
        float value;
    };
    void run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (reports_.empty()) {
                wake_.wait(lock);
                continue;
            }
            if (wake_.wait_until(lock, reports_.front().due) != std::cv_status::timeout) continue;
            const Report r = reports_.front();
            editor_kit::KitEditorState editor = editor_;
            lock.unlock();
            editor.param_value_changed(r.id, r.value);
            lock.lock();
            reports_.pop_front();
        }
    }

    std::shared_ptr<SynthParams> params_;
    fw::ParamLookup lookup_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Report> reports_;
    editor_kit::KitEditorState editor_;
    int sets_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

// Queues `act` for the UI thread without waiting, as the platform queues input.
void post_input(std::function<void(QQuickWindow&)> act) {
    editor_kit::post_to_ui([act = std::move(act)] {
        if (QQuickWindow* w = main_window()) act(*w);
    });
}

QQuickItem* item_named(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = item_named(child, name)) return found;
    }
    return nullptr;
}

// Every value a property takes, in order, as its change signal reports it (UI thread).
class PropertyLog : public QObject {
    Q_OBJECT
  public:
    PropertyLog(QObject* target, const char* name) : property_(target, name) {
        property_.connectNotifySignal(this, SLOT(changed()));
    }
    std::vector<double> values;

  private slots:
    void changed() { values.push_back(property_.read().toDouble()); }

  private:
    QQmlProperty property_;
};

struct Control {
    QString path;  // objectName of the control, then of the item inside it that has `value`
    QString inner;
    const char* window_property;
    const char* highlight;
    fw::FloatParam SynthParams::*param;
};

const Control freq{"FilterCutoffKnob", "knob", "filter_cutoff", "filter_cutoff_highlight",
                   &SynthParams::filter_cutoff};
const Control pan{"PanBar", "", "pan", "pan_highlight", &SynthParams::pan};

QQuickItem* control_item(QQuickWindow& w, const Control& c) {
    QQuickItem* item = item_named(w.contentItem(), c.path);
    if (item && !c.inner.isEmpty()) item = item_named(item, c.inner);
    return item;
}

QPointF centre_of(QQuickWindow& w, const Control& c) {
    QQuickItem* item = control_item(w, c);
    return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) : QPointF();
}

float float_of(const std::optional<QVariant>& v) {
    return v ? static_cast<float>(v->toDouble()) : -1.0f;
}

class FastInput {
  public:
    FastInput(editor_kit::KitEditorState state, std::shared_ptr<SynthParams> params,
              std::shared_ptr<LaggingHost> host)
        : state_(std::move(state)), params_(std::move(params)), host_(std::move(host)) {}

    float control_value(const Control& c) {
        return float_of(on_ui_window([&c](QQuickWindow& w) {
            QQuickItem* item = control_item(w, c);
            return item ? item->property("value") : QVariant();
        }));
    }
    float window_value(const Control& c) {
        return float_of(
            on_ui_window([&c](QQuickWindow& w) { return w.property(c.window_property); }));
    }
    bool highlighted(const Control& c) {
        return on_ui_window([&c](QQuickWindow& w) { return w.property(c.highlight).toBool(); })
            .value_or(false);
    }
    // Waits until the window has handled the input, the pump has sent it, the host has
    // reported every change and the window has taken the reports.
    void settle() {
        on_ui_window([](QQuickWindow&) { return 0; });
        ASSERT_TRUE(eventually([this] {
            const int sets = host_->sets();
            std::this_thread::sleep_for(60ms);  // several pump passes
            return host_->idle() && host_->sets() == sets;
        }));
        on_ui_window([](QQuickWindow&) { return 0; });
    }

    float plugin_value(const Control& c) const {
        return ((*params_).*(c.param)).normalized_value();
    }

    // Sets the parameter from outside (a host automation) and waits for the window to show it.
    void set_from_outside(const Control& c, float v) {
        ((*params_).*(c.param)).set_normalized(v);
        state_.param_value_changed(c.window_property, v);
        ASSERT_TRUE(eventually([&] { return control_value(c) == v; }));
    }

    void focus(const Control& c) {
        ASSERT_TRUE(on_ui_window([&c](QQuickWindow& w) {
                        w.requestActivate();
                        const QPoint at = centre_of(w, c).toPoint();
                        QTest::mouseClick(&w, Qt::LeftButton, {}, at);
                        return control_item(w, c)->property("has_focus").toBool();
                    }).value_or(false));
    }

    void wheel(const Control& c, int notches, std::chrono::milliseconds apart) {
        for (int i = 0; i < notches; ++i) {
            post_input([&c](QQuickWindow& w) {
                const QPointF at = centre_of(w, c);
                QWheelEvent event(at, w.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  {}, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(&w, &event);
            });
            std::this_thread::sleep_for(apart);
        }
    }

    // Presses on the control's centre, moves up by `step` pixels `moves` times, 4 ms apart,
    // and lets go.
    void drag_up(const Control& c, int moves, int step) {
        post_input([&c](QQuickWindow& w) {
            QTest::mousePress(&w, Qt::LeftButton, {}, centre_of(w, c).toPoint());
        });
        for (int i = 1; i <= moves; ++i) {
            post_input([&c, dy = i * step](QQuickWindow& w) {
                QTest::mouseMove(&w, centre_of(w, c).toPoint() - QPoint(0, dy));
            });
            std::this_thread::sleep_for(4ms);
        }
        post_input([&c, dy = moves * step](QQuickWindow& w) {
            QTest::mouseRelease(&w, Qt::LeftButton, {}, centre_of(w, c).toPoint() - QPoint(0, dy));
        });
    }

    void keys(int presses, std::chrono::milliseconds apart) {
        for (int i = 0; i < presses; ++i) {
            post_input([](QQuickWindow& w) { QTest::keyClick(&w, Qt::Key_Up); });
            std::this_thread::sleep_for(apart);
        }
    }

    // Watches the control's value, its window property (the read-out's source) and its highlight
    // flag while `act` runs.
    struct Watched {
        std::vector<double> values, shown, highlight;
    };
    Watched watch(const Control& c, const std::function<void()>& act) {
        auto logs = on_ui_window([&c](QQuickWindow& w) {
            return std::array<std::shared_ptr<PropertyLog>, 3>{
                std::make_shared<PropertyLog>(control_item(w, c), "value"),
                std::make_shared<PropertyLog>(&w, c.window_property),
                std::make_shared<PropertyLog>(&w, c.highlight)};
        });
        act();
        settle();
        Watched seen;
        on_ui_window([&](QQuickWindow&) {
            seen = {(*logs)[0]->values, (*logs)[1]->values, (*logs)[2]->values};
            logs->fill(nullptr);
            return 0;
        });
        return seen;
    }

    editor_kit::KitEditorState state_;
    std::shared_ptr<SynthParams> params_;
    std::shared_ptr<LaggingHost> host_;
};

// `steps` wheel notches towards the user (or Up presses) from `from`, by the knob's own rules.
float stepped(float from, int steps) {
    for (int i = 0; i < steps; ++i)
        from = *knob_rules::wheel_value(from, -120, false, false);
    return from;
}

bool never_falls(const std::vector<double>& values) {
    return std::is_sorted(values.begin(), values.end());
}

bool all_off(const std::vector<double>& flags) {
    return std::all_of(flags.begin(), flags.end(), [](double on) { return on == 0.0; });
}

TEST(FastInput, EveryStepCountsWhileTheHostWritesBack) {
    const auto appdata = spawned_window::prepare("kit_fast_input_appdata");
    ::setenv("TARVEX_NO_DROP", "1", 1);
    auto params = std::make_shared<SynthParams>();
    auto shared = spawned_window::editor_shared();
    auto host = std::make_shared<LaggingHost>(params);
    auto spawned = editor_kit::spawn_editor(params, shared, host);
    ASSERT_TRUE(spawned) << spawned.error().message;
    host->attach(spawned->state);
    FastInput ui(spawned->state, params, host);
    ASSERT_TRUE(eventually([] {
        return on_ui_window([](QQuickWindow& w) { return w.isVisible(); }).value_or(false);
    }));

    for (const Control* c : {&freq, &pan}) {
        SCOPED_TRACE(c->window_property);
        const float start = 0.1f;
        ui.focus(*c);  // a press on a value bar also sets it
        ui.settle();
        ui.set_from_outside(*c, start);
        EXPECT_TRUE(eventually([&] { return ui.highlighted(*c); }))
            << "no dot for an outside change";
        ASSERT_TRUE(eventually([&] { return !ui.highlighted(*c); }));

        const int sets_before = host->sets();
        const auto wheeled = ui.watch(*c, [&] { ui.wheel(*c, 20, 10ms); });
        EXPECT_EQ(host->sets() - sets_before, 20);
        EXPECT_EQ(ui.control_value(*c), stepped(start, 20));
        EXPECT_EQ(ui.window_value(*c), stepped(start, 20));
        EXPECT_EQ(ui.plugin_value(*c), stepped(start, 20));
        EXPECT_TRUE(never_falls(wheeled.values)) << "the control stepped back";
        EXPECT_TRUE(never_falls(wheeled.shown)) << "the read-out stepped back";
        EXPECT_TRUE(all_off(wheeled.highlight)) << "the dot lit for the user's own change";

        const auto pressed = ui.watch(*c, [&] { ui.keys(10, 12ms); });
        EXPECT_EQ(ui.control_value(*c), stepped(start, 30));
        EXPECT_EQ(ui.window_value(*c), stepped(start, 30));
        EXPECT_EQ(ui.plugin_value(*c), stepped(start, 30));
        EXPECT_TRUE(never_falls(pressed.values));
        EXPECT_TRUE(never_falls(pressed.shown));
        EXPECT_TRUE(all_off(pressed.highlight));
    }

    // A fast drag: the knob and its read-out only ever move up, and the drag is one undo step
    // back to exactly where it started.
    ui.set_from_outside(freq, 0.1f);
    std::this_thread::sleep_for(700ms);  // the outside change's undo step closes
    const auto dragged = ui.watch(freq, [&] { ui.drag_up(freq, 50, 2); });
    EXPECT_GT(ui.control_value(freq), 0.6f);
    EXPECT_EQ(ui.window_value(freq), ui.control_value(freq));
    EXPECT_EQ(ui.plugin_value(freq), ui.control_value(freq));
    EXPECT_TRUE(never_falls(dragged.values)) << "the knob stepped back during the drag";
    EXPECT_TRUE(never_falls(dragged.shown)) << "the read-out stepped back during the drag";
    EXPECT_TRUE(all_off(dragged.highlight));

    std::this_thread::sleep_for(700ms);
    on_ui_window([](QQuickWindow& w) { return QMetaObject::invokeMethod(&w, "undo"); });
    EXPECT_TRUE(eventually([&] { return ui.control_value(freq) == 0.1f; }))
        << "undo left the knob at " << ui.control_value(freq);
    EXPECT_EQ(ui.plugin_value(freq), 0.1f);
    // The undo's second refresh of every display, 120 ms after its restore, has come and gone: it
    // shows the values the plugin holds, which the reset below must not meet on its way.
    std::this_thread::sleep_for(400ms);
    ui.settle();

    // A double-click resets GATE to 0.5, which reads 53% (52.5 rounds up); the host writes back
    // what the parameter holds after its float round trip, 0.49999997, and the read-out must not
    // fall to 52% with it.
    const Control gate{"ArpGateKnob", "", "arp_gate", "arp_gate_highlight", &SynthParams::arp_gate};
    on_ui_window([](QQuickWindow& w) { return w.setProperty("arp_panel_open", true); });
    ASSERT_TRUE(eventually([&] {
        return on_ui_window([&](QQuickWindow& w) { return control_item(w, gate) != nullptr; })
            .value_or(false);
    }));
    post_input([&gate](QQuickWindow& w) {
        QTest::mouseDClick(&w, Qt::LeftButton, {}, centre_of(w, gate).toPoint());
    });
    ui.settle();
    EXPECT_EQ(ui.window_value(gate), 0.5f);
    EXPECT_EQ(on_ui_window([&](QQuickWindow& w) {
                  return control_item(w, gate)->property("value_text").toString();
              }).value_or(QString()),
              QString("53%"));

    std::filesystem::remove_all(appdata);
}

}  // namespace

#include "fast_input_test.moc"

#include "editor_kit/window_bridge.h"

#include <chrono>
#include <unordered_map>
#include <utility>

#include "editor_kit/drop_target.h"
#include "editor_kit/param_display.h"
#include "editor_kit/toolkit_messages.h"
#include "editor_kit/ui_loop.h"
#include "framework/logging.h"
#include "main_window.h"
#include "presets/factory_presets.h"

namespace editor_kit {

namespace {

inline constexpr std::chrono::milliseconds second_refresh_delay{120};

using WindowRegistry = std::unordered_map<std::uint64_t, std::unique_ptr<MainWindow>>;

// The UI thread's close actions: the owning handle of each editor's window. Not destroyed with
// the thread: an exit() on the UI thread runs the thread's destructors first, and the windows'
// close handlers must still be there for the display-lost notices (run_ui_loop clears it, and
// the UI thread frees it once its loop has ended).
thread_local WindowRegistry* ui_windows = nullptr;

WindowRegistry& registry() {
    if (!ui_windows) ui_windows = new WindowRegistry;
    return *ui_windows;
}

void hide_and_release(std::unique_ptr<MainWindow> window) {
    if (window) window->hide();
}

// The setup's failure: one line in the log, and the same text as the report (dropped when
// nobody waits for it any more).
void report_failure(KitUiSetup& setup, const std::string& error) {
    fw::log().warn("editor kit: failed to create UI window: {}", error);
    setup.start_report.send(error);
}

}  // namespace

void build_editor_window(KitUiSetup setup) {
    const ToolkitFatalReport fatal(
        [&setup](const std::string& why) { report_failure(setup, why); });
    fatal.run([&setup] {
        auto created = create_main_window();
        if (!created) {
            report_failure(setup, created.error());
            return;
        }
        std::unique_ptr<MainWindow> window = std::move(*created);
        if (setup.params) refresh_all_params(*window, *setup.params);
        set_preset_list(*window, setup.preset_names, std::string(init_preset_name));
        install_ui_callbacks(*window, setup.queues, setup.shared, setup.clock);
        // The close is always let through: the toolkit hides the window.
        window->set_close_handler([sender = setup.close_notice]() mutable { sender.send(); });

        const std::thread::id owner = std::this_thread::get_id();
        const QPointer<MainWindow> weak(window.get());
        post_to_ui([owner, weak] { ui_attach_window(owner, weak); });
        // An action filed before under this id is released without hiding its window.
        registry()[setup.editor_id] = std::move(window);
        // A spawn that gave up runs on without a window: this one goes unshown (the posted show
        // finds it gone).
        if (!setup.start_report.send(KitStarted{owner, weak})) registry().erase(setup.editor_id);
    });
}

void ui_attach_window(std::thread::id owner, const QPointer<MainWindow>& window) {
    if (std::this_thread::get_id() != owner || window.isNull()) return;
    window->show();
    // Read at every show.
    if (drop_target::switch_present("TARVEX_NO_DROP")) return;
    // Without a thread for the delay the window goes on without a drop target.
    if (auto started = spawn_detached([owner, window] { drop_thread_main(owner, window); });
        !started) {
        fw::log().error("{}: no drop target for the window", started.error());
    }
}

void ui_remove_editor_instance(std::uint64_t editor_id) {
    auto& windows = registry();
    const auto it = windows.find(editor_id);
    if (it == windows.end()) return;
    std::unique_ptr<MainWindow> window = std::move(it->second);
    windows.erase(it);
    hide_and_release(std::move(window));
}

void ui_thread_main(std::shared_ptr<KitUiSetup> setup) {
    install_toolkit_messages();
    {
        const ToolkitFatalReport fatal(
            [&setup](const std::string& why) { report_failure(*setup, why); });
        std::string error;
        bool opened = false;
        fatal.run([&] { opened = open_ui_loop(&error); });
        if (!opened) {
            report_failure(*setup, error);
            return;
        }
    }
    build_editor_window(std::move(*setup));
    setup.reset();
    // Windows still filed when the loop ends go with it, before the application. A lost display
    // ends the open editors as closes do; their windows are left to the process's end.
    run_ui_loop([] { registry().clear(); },
                [] {
                    if (registry().empty()) return false;
                    fw::log().error("Lost the connection to the editor window's display, stopping");
                    for (const auto& [id, window] : registry()) {
                        if (window) window->report_close();
                    }
                    return true;
                });
    delete std::exchange(ui_windows, nullptr);
}

template <class F>
bool QtUiPort::post(F act) const {
    return post_to_ui([owner = owner_, window = window_, act = std::move(act)]() mutable {
        if (std::this_thread::get_id() != owner || window.isNull()) return;
        act(*window);
    });
}

template <class F>
void QtUiPort::post_in_order(F act) {
    {
        std::lock_guard lock(values_mutex_);
        open_values_.reset();
    }
    post(std::move(act));
}

QtUiPort::ShownValues QtUiPort::take(const std::shared_ptr<ShownValues>& batch) {
    std::lock_guard lock(values_mutex_);
    if (open_values_ == batch) open_values_.reset();
    return std::move(*batch);
}

namespace {

void show_value(MainWindow& w, std::string_view id, float value, ValueOrigin origin) {
    if (origin == ValueOrigin::own)
        show_own_value(w, id, value);
    else
        show_param_value(w, id, value);
}

}  // namespace

void QtUiPort::update_param(std::string id, float value, ValueOrigin origin) {
    std::shared_ptr<ShownValues> batch;
    {
        std::lock_guard lock(values_mutex_);
        const bool open = open_values_ != nullptr;
        if (!open) open_values_ = std::make_shared<ShownValues>();
        ShownValues& values = *open_values_;
        std::erase_if(values, [&id](const ShownValue& v) { return v.id == id; });
        values.push_back({std::move(id), value, origin});
        if (open) return;
        batch = open_values_;
    }
    const bool posted = post([self = shared_from_this(), batch](MainWindow& w) {
        for (const ShownValue& v : self->take(batch))
            show_value(w, v.id, v.value, v.origin);
    });
    if (!posted) take(batch);  // the loop has ended: nothing will show them
}

void QtUiPort::update_params(std::vector<ParamChange> changes, ValueOrigin origin) {
    post_in_order([changes = std::move(changes), origin](MainWindow& w) {
        for (const ParamChange& c : changes)
            show_value(w, c.id, c.value, origin);
    });
}

void QtUiPort::set_preset_list(std::vector<std::string> names, std::optional<std::string> current) {
    post_in_order([names = std::move(names), current = std::move(current)](MainWindow& w) {
        editor_kit::set_preset_list(w, names, current);
    });
}

void QtUiPort::refresh_all_params() {
    post_in_order([params = params_](MainWindow& w) {
        if (params) editor_kit::refresh_all_params(w, *params);
    });
}

void QtUiPort::refresh_all_params_later() {
    auto started = spawn_detached([self = shared_from_this()] {
        std::this_thread::sleep_for(second_refresh_delay);
        self->refresh_all_params();
    });
    if (!started) fw::log().error("{}: no second refresh of the window", started.error());
}

}  // namespace editor_kit

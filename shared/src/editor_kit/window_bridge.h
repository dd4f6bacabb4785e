// The bridge between the kit's threads and the window that lives on the UI thread: the one-time
// window setup that reports back to the spawning thread, the per-thread registry of close
// actions, and the KitUiPort that posts window updates as closures.
#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "editor_kit/close_channel.h"
#include "editor_kit/kit_ui_port.h"
#include "editor_kit/report_channel.h"
#include "editor_kit/ui_callbacks.h"

class MainWindow;
struct SynthParams;

namespace editor_kit {

struct KitStarted {
    std::thread::id owner;
    QPointer<MainWindow> window;
};
// Failure carries the window creation's error text.
using KitStartReport = std::variant<std::string, KitStarted>;
using StartReportChannel = ReportChannel<KitStartReport>;

// What the spawn moves to the UI thread to build the window.
struct KitUiSetup {
    StartReportChannel::Sender start_report;
    CloseChannel::Sender close_notice;
    std::vector<std::string> preset_names;
    std::shared_ptr<SynthParams> params;
    KitQueues queues;
    std::shared_ptr<EditorShared> shared;
    std::uint64_t editor_id = 0;
    KitClock clock;
};

// [UI thread] Creates the window, fills it, installs its handlers and close handling, files its
// close action under the editor id, reports, and posts the show. Failure: one line in the log and
// the error text as the report; after the toolkit's fatal message or an allocation that failed
// ("out of memory") the thread never returns into the toolkit. A window whose report nobody waits
// for any more (the spawn gave up) is released unshown.
void build_editor_window(KitUiSetup setup);

// [UI thread] Posted by build_editor_window: shows the window and, unless TARVEX_NO_DROP is
// present, starts the thread that registers its drop target 350 ms later. Does nothing off the
// owner thread or once the window is gone.
void ui_attach_window(std::thread::id owner, const QPointer<MainWindow>& window);

// [UI thread] Removes the editor's close action and runs it: hide, then release the window.
void ui_remove_editor_instance(std::uint64_t editor_id);

// [new thread] Sets up the toolkit, builds the window, runs the loop until the window closes.
void ui_thread_main(std::shared_ptr<KitUiSetup> setup);

// Posts window updates for one window; every closure checks the owner thread and the window.
// The values reported one at a time share a closure until the UI loop takes them: a flood of
// reports costs the UI thread one pass per turn of its loop, showing the last value of each
// parameter, in the order of those last reports. Every other post closes the shared closure
// first, so the window still sees the posts in the order they were made.
class QtUiPort final : public KitUiPort, public std::enable_shared_from_this<QtUiPort> {
  public:
    QtUiPort(std::thread::id owner, QPointer<MainWindow> window,
             std::shared_ptr<SynthParams> params)
        : owner_(owner), window_(std::move(window)), params_(std::move(params)) {}

    void update_param(std::string id, float value, ValueOrigin origin) override;
    void update_params(std::vector<ParamChange> changes, ValueOrigin origin) override;
    void set_preset_list(std::vector<std::string> names,
                         std::optional<std::string> current) override;
    void refresh_all_params() override;
    void refresh_all_params_later() override;

  private:
    struct ShownValue {
        std::string id;
        float value = 0.0f;
        ValueOrigin origin = ValueOrigin::outside;
    };
    using ShownValues = std::vector<ShownValue>;

    template <class F>
    bool post(F act) const;
    // Closes the shared closure of single values, then posts.
    template <class F>
    void post_in_order(F act);
    // [UI thread] The values of `batch`, which takes no more from then on.
    ShownValues take(const std::shared_ptr<ShownValues>& batch);

    std::thread::id owner_;
    QPointer<MainWindow> window_;
    std::shared_ptr<SynthParams> params_;
    std::mutex values_mutex_;
    std::shared_ptr<ShownValues> open_values_;  // posted and not yet taken
};

}  // namespace editor_kit

// Opening the editor (spawn_editor), waiting for its close, and releasing its handle.
#include "editor_kit/editor_kit.h"

#include <QtQml/qqmlextensionplugin.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor_kit/kit_state.h"
#include "editor_kit/ui_loop.h"
#include "editor_kit/window_bridge.h"
#include "framework/logging.h"

Q_IMPORT_QML_PLUGIN(Tarvex_UiPlugin)

namespace editor_kit {

struct EditorHandleData {
    CloseChannel::Receiver close_notice;
    std::uint64_t editor_id = 0;
    std::shared_ptr<std::atomic<bool>> editor_closed;
    bool released = false;
    std::weak_ptr<KitEditorStateData> state;  // for the last try of its saves
};

namespace {

std::atomic<bool> ui_thread_started{false};
std::atomic<std::uint64_t> next_editor_id{1};

// Every editor opened in this process, for the last try of their saves when the program quits.
std::mutex opened_mutex;
std::vector<std::weak_ptr<KitEditorStateData>> opened_editors;

constexpr std::chrono::milliseconds pump_period{16};
// How long the spawn waits for the UI thread's report: the toolkit can hang while it sets up
// (a part of it that found no thread to run on waits for that thread for good).
constexpr std::chrono::seconds window_time_limit{10};

[[noreturn]] void pump_thread_main(KitEditorState state) {
    for (;;) {
        std::this_thread::sleep_for(pump_period);
        state.pump();
    }
}

}  // namespace

EditorHandle& EditorHandle::operator=(EditorHandle&& other) noexcept {
    if (this != &other) {
        close_editor_handle(*this);
        data_ = std::move(other.data_);
    }
    return *this;
}

EditorHandle::~EditorHandle() {
    close_editor_handle(*this);
}

std::uint64_t EditorHandle::editor_id() const {
    return data_ ? data_->editor_id : 0;
}

void close_editor_handle(EditorHandle& handle) {
    const auto& data = handle.data();
    if (!data || data->released) return;
    data->released = true;
    if (data->editor_closed) data->editor_closed->store(true, std::memory_order_release);
    const std::uint64_t id = data->editor_id;
    // Refused once the loop has ended; the window then goes with the UI thread's tear-down.
    post_and_settle([id] { ui_remove_editor_instance(id); }, std::chrono::seconds(5));
    data->close_notice.release();
    if (const auto state = data->state.lock()) KitEditorState(state).finish_saves(last_save_limit);
}

void finish_all_saves(std::chrono::milliseconds limit) {
    std::vector<std::shared_ptr<KitEditorStateData>> editors;
    {
        const std::lock_guard hold(opened_mutex);
        for (const auto& weak : opened_editors)
            if (auto state = weak.lock()) editors.push_back(std::move(state));
    }
    for (const auto& state : editors)
        KitEditorState(state).finish_saves(limit);
}

EditorEnd wait_until_closed(EditorHandle handle) {
    if (handle.data()) handle.data()->close_notice.wait();
    close_editor_handle(handle);
    // Marked before the notices of a lost display are sent.
    return ui_display_lost() ? EditorEnd::display_lost : EditorEnd::closed;
}

std::expected<SpawnedEditor, KitEditorError> spawn_editor(
    std::shared_ptr<SynthParams> params, std::shared_ptr<EditorShared> shared,
    std::shared_ptr<fw::EditorContext> context, std::stop_token stop) {
    if (!params || !context) return std::unexpected(KitEditorError{"UI thread failed to start"});

    fw::SavedState init_state = context->get_state();
    PresetBank bank = PresetBank::load(preset_bank_path());
    std::vector<std::string> names = preset_browser_names(bank);
    KitEditorState state = KitEditorState::create(
        KitStateSetup{std::move(init_state), std::move(context), params, std::move(bank)});
    KitEditorStateData& d = *state.data();

    const std::uint64_t editor_id = next_editor_id.fetch_add(1);
    CloseChannel close_channel;
    StartReportChannel report_channel;
    StartReportChannel::Receiver report = report_channel.receiver();
    auto setup = std::make_shared<KitUiSetup>(KitUiSetup{
        report_channel.sender(),
        close_channel.sender(),
        std::move(names),
        params,
        KitQueues{d.param_queue, d.preset_commands, d.history_commands, d.recent_changes},
        std::move(shared),
        editor_id,
        d.clock,
    });

    if (ui_thread_started.exchange(true)) {
        // A UI loop already runs (or has ended): hand it the setup.
        if (!post_to_ui([setup] { build_editor_window(std::move(*setup)); }))
            return std::unexpected(KitEditorError{"el hilo de UI no está vivo"});
    } else if (auto started =
                   spawn_detached([setup]() mutable { ui_thread_main(std::move(setup)); });
               !started) {
        return std::unexpected(KitEditorError{started.error()});
    }
    setup.reset();

    auto started = report.receive(window_time_limit, stop);
    if (!started) {
        switch (started.error()) {
            case ReportWaitEnd::closed:
                return std::unexpected(KitEditorError{"UI thread failed to start"});
            case ReportWaitEnd::timed_out:
                return std::unexpected(KitEditorError{"the editor window did not come within " +
                                                      std::to_string(window_time_limit.count()) +
                                                      " s"});
            case ReportWaitEnd::stopped:
                return std::unexpected(
                    KitEditorError{"stopped while waiting for the editor window"});
        }
    }
    if (const auto* error = std::get_if<std::string>(&*started))
        return std::unexpected(KitEditorError{*error});
    const KitStarted& ok = std::get<KitStarted>(*started);

    EditorHandle handle(std::make_shared<EditorHandleData>(
        EditorHandleData{close_channel.receiver(), editor_id, d.closed, false, state.data()}));
    {
        const std::lock_guard hold(opened_mutex);
        std::erase_if(opened_editors, [](const auto& weak) { return weak.expired(); });
        opened_editors.push_back(state.data());
    }
    state.set_ui(std::make_shared<QtUiPort>(ok.owner, ok.window, params));
    if (auto pump = spawn_detached([pump_state = state] { pump_thread_main(pump_state); }); !pump) {
        // Without its pump the window could not reach the plugin: it goes again.
        close_editor_handle(handle);
        return std::unexpected(KitEditorError{pump.error()});
    }
    return SpawnedEditor{std::move(handle), std::move(state)};
}

}  // namespace editor_kit

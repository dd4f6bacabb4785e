// The host object around the plugin. It owns the plugin behind the plugin lock, the lookups
// between parameter ids and parameters, the editor's queued parameter changes, the state
// hand-over and the editor state slot, and runs the host's work around every block:
//
//   editor (any thread) --set_parameter_normalized--> pending changes --+
//   editor --set_state--> state hand-over ---------------------------+  |
//   audio thread: lock plugin, process, drain changes <--------------|--+, serve hand-over,
//                 queue the change notices --> task runner --> main thread --> editor notices
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "framework/audio_layout.h"
#include "framework/param_list.h"
#include "framework/saved_state.h"
#include "standalone/block_processor.h"
#include "standalone/bounded_queue.h"
#include "standalone/editor_task.h"
#include "standalone/hosted_plugin.h"
#include "standalone/state_handoff.h"
#include "standalone/task_runner.h"

class StandaloneWrapper : public BlockProcessor,
                          public EditorTaskSink,
                          public std::enable_shared_from_this<StandaloneWrapper> {
  public:
    static constexpr std::size_t kPendingCapacity = 2048;
    // How long a restore waits for the audio thread before it applies the state itself.
    static constexpr std::chrono::milliseconds kHandoffTimeout{1000};

    StandaloneWrapper(std::unique_ptr<HostedPlugin> plugin, fw::ParamList params,
                      fw::AudioLayout layout, fw::BufferConfig buffer_config, std::string version);

    // [main thread] Builds the task runner on the calling thread; call once the host is owned by
    // a shared_ptr.
    void start_task_runner(int worker_key);
    TaskRunner& task_runner() { return *event_loop_; }

    // [main thread] The start-up initialise and reset, under the plugin lock.
    void initialize_plugin();

    // [audio thread] BlockProcessor: process, apply the editor's queued changes and a restored
    // state, queue the notices; all under the plugin lock.
    void process_block(fw::OutputChannels outputs, fw::AuxInputs aux,
                       std::span<const fw::NoteEvent> events,
                       const fw::Transport& transport) override;

    // [audio thread] While an audio thread runs, restores go through it.
    void audio_thread_started() { state_handoff_.open(); }
    void audio_thread_stopped() { state_handoff_.close(); }

    // [any thread] Queues a change for the audio thread; dropped when the queue is full or the
    // parameter is not one of the host's.
    void set_parameter_normalized(const fw::ParamRef& param, float normalized);
    // [any thread]
    fw::SavedState get_state() const;
    // [any thread but the audio thread] Hands the state to the audio thread and waits until it is
    // applied. When the audio thread does not take it within kHandoffTimeout (or none runs), the
    // state is applied here under the plugin lock; false only when that lock cannot be had
    // within the same time either.
    bool set_state(const fw::SavedState& state);

    // [main thread] The editor state slot: the target of the change notices.
    void set_editor_notices(std::shared_ptr<EditorNotices> notices);
    void clear_editor_notices();

    // [main thread] EditorTaskSink.
    void run_editor_task(EditorTask& task) override;

    const fw::ParamLookup& params() const { return lookup_; }
    const fw::BufferConfig& buffer_config() const { return buffer_config_; }

  private:
    struct PendingChange {
        fw::ParamRef param;
        float normalized = 0.0f;
    };

    void apply_state_locked(const fw::SavedState& state);
    void schedule(EditorTask task);

    std::timed_mutex plugin_mutex_;
    std::unique_ptr<HostedPlugin> plugin_;
    fw::ParamLookup lookup_;
    fw::AudioLayout layout_;
    fw::BufferConfig buffer_config_;
    std::string version_;
    BoundedQueue<PendingChange> pending_param_changes_{kPendingCapacity};
    StateHandoff state_handoff_;
    std::mutex editor_state_mutex_;
    std::shared_ptr<EditorNotices> editor_state_slot_;
    std::unique_ptr<TaskRunner> event_loop_;
};

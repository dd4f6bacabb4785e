/*
 * Runs the plugin under one lock, whether for start-up, an audio block or a restore. Parameter
 * edits wait in a queue, and process_block applies them once the block's audio is done, then
 * serves a restore on offer. The resulting notices pass through the task runner and come back in
 * run_editor_task, which takes a separate lock for the editor slot. Notices raised before
 * start_task_runner are dropped.
 */
#include "standalone/standalone_wrapper.h"

StandaloneWrapper::StandaloneWrapper(std::unique_ptr<HostedPlugin> plugin, fw::ParamList params,
                                     fw::AudioLayout layout, fw::BufferConfig buffer_config,
                                     std::string version)
    : plugin_(std::move(plugin)),
      lookup_(params),
      layout_(std::move(layout)),
      buffer_config_(buffer_config),
      version_(std::move(version)) {}

void StandaloneWrapper::start_task_runner(int worker_key) {
    // Before a shared_ptr owns this object, weak_from_this() is empty and the runner would never
    // reach it.
    event_loop_ = std::make_unique<TaskRunner>(weak_from_this(), worker_key);
}

void StandaloneWrapper::initialize_plugin() {
    // The framework's parameters do not smooth, so there is no smoother to reset here.
    std::lock_guard lock(plugin_mutex_);
    plugin_->initialize(layout_, buffer_config_);
    plugin_->reset();
}

void StandaloneWrapper::process_block(fw::OutputChannels outputs, fw::AuxInputs aux,
                                      std::span<const fw::NoteEvent> events,
                                      const fw::Transport& transport) {
    std::lock_guard lock(plugin_mutex_);
    plugin_->process(outputs, aux, events, transport);
    while (auto change = pending_param_changes_.try_pop()) {
        const float before = change->param.normalized_value();
        change->param.set_normalized(change->normalized);
        const float after = change->param.normalized_value();
        // Compares values read back from the parameter, so setting 0.5 over 0.5 raises no notice.
        if (after != before) schedule(ParamChangedNotice{change->param, after});
    }
    // Served after the drain, so a restored state wins over edits applied just before it.
    state_handoff_.serve([this](const fw::SavedState& state) { apply_state_locked(state); });
}

void StandaloneWrapper::apply_state_locked(const fw::SavedState& state) {
    // Parameters come first, so that initialize and reset already see the restored values.
    fw::restore_state(lookup_.entries(), state);
    plugin_->initialize(layout_, buffer_config_);
    plugin_->reset();
    // On the main thread this notice runs at once, with the plugin lock still held.
    schedule(AllParamsChangedNotice{});
}

void StandaloneWrapper::schedule(EditorTask task) {
    if (event_loop_) event_loop_->schedule_editor_task(std::move(task));
}

void StandaloneWrapper::set_parameter_normalized(const fw::ParamRef& param, float normalized) {
    if (lookup_.id_of(param) == nullptr) return;
    pending_param_changes_.try_push(PendingChange{param, normalized});
}

fw::SavedState StandaloneWrapper::get_state() const {
    return fw::capture_state(lookup_.entries(), version_);
}

bool StandaloneWrapper::set_state(const fw::SavedState& state) {
    if (state_handoff_.offer(state, kHandoffTimeout) == StateHandoff::Outcome::Applied) {
        return true;
    }
    // NotTaken means the audio thread no longer holds the state, so it cannot be applied twice.
    std::unique_lock lock(plugin_mutex_, kHandoffTimeout);
    if (!lock) return false;
    apply_state_locked(state);
    return true;
}

void StandaloneWrapper::set_editor_notices(std::shared_ptr<EditorNotices> notices) {
    std::lock_guard lock(editor_state_mutex_);
    editor_state_slot_ = std::move(notices);
}

void StandaloneWrapper::clear_editor_notices() {
    set_editor_notices(nullptr);
}

void StandaloneWrapper::run_editor_task(EditorTask& task) {
    // Plugin tasks run before the editor lock is taken, so they need no open editor.
    if (auto* plugin_task = std::get_if<fw::Task>(&task)) {
        if (*plugin_task) (*plugin_task)();
        return;
    }
    // Held during the callbacks: a notice handler that sets or clears the slot would deadlock.
    std::lock_guard lock(editor_state_mutex_);
    if (!editor_state_slot_) return;
    if (auto* notice = std::get_if<ParamChangedNotice>(&task)) {
        if (const std::string* id = lookup_.id_of(notice->param)) {
            editor_state_slot_->param_value_changed(*id, notice->normalized);
        }
    } else if (std::holds_alternative<AllParamsChangedNotice>(task)) {
        editor_state_slot_->param_values_changed();
    }
}

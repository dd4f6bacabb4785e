/*
 * Passes the editor's calls on to the host. Each call locks the weak pointer for its own length,
 * so the host cannot be destroyed halfway through it.
 */
#include "standalone/host_editor_context.h"

#include "standalone/standalone_wrapper.h"

void HostEditorContext::set_parameter_normalized(const fw::ParamRef& param, float normalized) {
    if (auto host = host_.lock()) host->set_parameter_normalized(param, normalized);
}

// With the host gone this yields a default-constructed state, whereas set_state reports failure.
fw::SavedState HostEditorContext::get_state() {
    if (auto host = host_.lock()) return host->get_state();
    return {};
}

bool HostEditorContext::set_state(const fw::SavedState& state) {
    if (auto host = host_.lock()) return host->set_state(state);
    return false;
}

void HostTaskExecutor::execute_background(fw::Task task) {
    if (auto host = host_.lock()) host->task_runner().schedule_background(std::move(task));
}

void HostTaskExecutor::execute_gui(fw::Task task) {
    if (auto host = host_.lock()) host->task_runner().schedule_editor_task(std::move(task));
}

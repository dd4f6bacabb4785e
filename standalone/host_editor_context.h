// The editor-side context the host hands to the editor: parameter changes go to the host's
// pending queue, the state is read from the parameters and restored through the hand-over. It
// holds the host weakly; once the host is gone every operation does nothing.
#pragma once

#include <memory>

#include "framework/editor_context.h"
#include "framework/task_executor.h"

class StandaloneWrapper;

class HostEditorContext : public fw::EditorContext {
  public:
    explicit HostEditorContext(std::weak_ptr<StandaloneWrapper> host) : host_(std::move(host)) {}

    void begin_set_parameter(const fw::ParamRef&) override {}
    void set_parameter_normalized(const fw::ParamRef& param, float normalized) override;
    void end_set_parameter(const fw::ParamRef&) override {}
    fw::SavedState get_state() override;
    bool set_state(const fw::SavedState& state) override;

  private:
    std::weak_ptr<StandaloneWrapper> host_;
};

// The task executor handed to the plugin's editor factory: background tasks go to the worker,
// editor-side tasks to the main thread's task runner.
class HostTaskExecutor : public fw::TaskExecutor {
  public:
    explicit HostTaskExecutor(std::weak_ptr<StandaloneWrapper> host) : host_(std::move(host)) {}
    void execute_background(fw::Task task) override;
    void execute_gui(fw::Task task) override;

  private:
    std::weak_ptr<StandaloneWrapper> host_;
};

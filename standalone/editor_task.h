// The work that other threads hand to the main thread for the editor side: a plugin task, or a
// notice that one parameter or every parameter changed.
#pragma once

#include <variant>

#include "framework/param_list.h"
#include "framework/task_executor.h"

struct ParamChangedNotice {
    fw::ParamRef param;
    float normalized = 0.0f;
};

struct AllParamsChangedNotice {};

// monostate is an empty slot. A notice holds no heap memory, so the audio thread can queue it.
using EditorTask =
    std::variant<std::monostate, fw::Task, ParamChangedNotice, AllParamsChangedNotice>;

// What runs the tasks once they reach the main thread (the host).
class EditorTaskSink {
  public:
    virtual ~EditorTaskSink() = default;
    // [main thread]
    virtual void run_editor_task(EditorTask& task) = 0;
};

// Where a plugin can hand work: a background worker, or the editor side (run on the main thread).
#pragma once

#include <functional>

namespace fw {

using Task = std::function<void()>;

class TaskExecutor {
  public:
    virtual ~TaskExecutor() = default;
    // [any thread] Both drop the task when their queue is full.
    virtual void execute_background(Task task) = 0;
    virtual void execute_gui(Task task) = 0;
};

}  // namespace fw

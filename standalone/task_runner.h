// The main thread's task runner: other threads hand editor-side tasks to the main thread through
// a bounded queue (4,096 tasks; a full queue drops), and the main thread runs them while it
// waits. A task raised on the main thread itself runs at once. The runner also holds the host's
// handle on the background worker.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include <semaphore.h>

#include "standalone/background_worker.h"
#include "standalone/bounded_queue.h"
#include "standalone/editor_task.h"

class TaskRunner {
  public:
    static constexpr std::size_t kCapacity = 4096;
    using Clock = std::chrono::steady_clock;

    // [main thread] The calling thread becomes the runner's main thread. `worker_key` picks the
    // shared background worker (one key per run instance).
    TaskRunner(std::weak_ptr<EditorTaskSink> host, int worker_key);
    // [main thread] Releases every task still queued without running it.
    ~TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // [any thread] Never waits. On the main thread the task runs before this returns.
    void schedule_editor_task(EditorTask task);
    // [any thread] Hands a task to the background worker; dropped when its queue is full.
    void schedule_background(fw::Task task);

    // [main thread] Runs the queued tasks, then waits for more (or for wake()) until `deadline`
    // and runs what arrived. Returns after the first wake-up or at the deadline.
    void serve(Clock::time_point deadline);
    // [any thread] Ends a serve() early so its caller re-checks what it waits for.
    void wake();

    bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  private:
    void run_queued();
    void run(EditorTask& task);

    std::weak_ptr<EditorTaskSink> host_;
    std::thread::id main_thread_;
    BoundedQueue<EditorTask> queue_{kCapacity};
    sem_t posted_{};
    std::shared_ptr<BackgroundWorker> worker_;
};

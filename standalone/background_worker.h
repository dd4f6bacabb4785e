// The background worker "bg-worker": one thread with a bounded queue of tasks, shared by every
// host of the same run instance in the process and ended when its last handle goes.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include <semaphore.h>

#include "framework/task_executor.h"
#include "standalone/bounded_queue.h"

class BackgroundWorker {
  public:
    static constexpr std::size_t kCapacity = 4096;

    // [main thread] The live worker registered under `key`, or a new one started for it.
    static std::shared_ptr<BackgroundWorker> shared(int key);

    BackgroundWorker();
    ~BackgroundWorker();  // asks the thread to stop and joins it
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // [any thread] False (the task is dropped) when the queue is full.
    bool try_schedule(fw::Task task);

  private:
    void thread_main();

    BoundedQueue<fw::Task> queue_{kCapacity};
    sem_t wake_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

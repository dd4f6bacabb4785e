/*
 * Runs queued tasks in turn on one thread that sleeps on a semaphore. Scheduling pushes the task
 * and then posts, while shutdown sets the stop flag and then posts, so the woken thread finds what
 * it was woken for.
 */
#include "standalone/background_worker.h"

#include <mutex>
#include <system_error>
#include <unordered_map>

#include <pthread.h>

#include "framework/logging.h"

std::shared_ptr<BackgroundWorker> BackgroundWorker::shared(int key) {
    static std::mutex registry_mutex;
    // Weak pointers, so the registry does not keep a worker alive; an expired entry is replaced by
    // a new worker.
    static std::unordered_map<int, std::weak_ptr<BackgroundWorker>> registry;
    std::lock_guard lock(registry_mutex);
    auto& entry = registry[key];
    if (auto live = entry.lock()) return live;
    auto worker = std::make_shared<BackgroundWorker>();
    entry = worker;
    return worker;
}

BackgroundWorker::BackgroundWorker() {
    sem_init(&wake_, 0, 0);
    try {
        thread_ = std::thread([this] { thread_main(); });
    } catch (const std::system_error&) {
        fw::fatal("Could not spawn background worker thread");
    }
}

BackgroundWorker::~BackgroundWorker() {
    stop_.store(true, std::memory_order_release);
    sem_post(&wake_);
    if (thread_.joinable()) thread_.join();
    sem_destroy(&wake_);
}

bool BackgroundWorker::try_schedule(fw::Task task) {
    if (!queue_.try_push(std::move(task))) return false;
    sem_post(&wake_);
    return true;
}

void BackgroundWorker::thread_main() {
    pthread_setname_np(pthread_self(), "bg-worker");
    for (;;) {
        // sem_wait also returns when a signal interrupts it, so it is repeated.
        while (sem_wait(&wake_) != 0) {
        }
        // Checked before the queue: tasks still waiting at shutdown are not run.
        if (stop_.load(std::memory_order_acquire)) return;
        while (auto task = queue_.try_pop()) {
            try {
                if (*task) (*task)();
            } catch (const fw::FatalError&) {
                return;  // already logged; a fatal error ends only this thread
            }
        }
    }
}

#include "standalone/task_runner.h"

#include <cerrno>
#include <ctime>

TaskRunner::TaskRunner(std::weak_ptr<EditorTaskSink> host, int worker_key)
    : host_(std::move(host)),
      main_thread_(std::this_thread::get_id()),
      worker_(BackgroundWorker::shared(worker_key)) {
    sem_init(&posted_, 0, 0);
}

TaskRunner::~TaskRunner() {
    while (queue_.try_pop()) {
    }
    sem_destroy(&posted_);
}

void TaskRunner::schedule_editor_task(EditorTask task) {
    if (on_main_thread()) {
        run(task);
        return;
    }
    // sem_post neither blocks nor allocates, so the audio thread may post.
    if (queue_.try_push(std::move(task))) sem_post(&posted_);
}

void TaskRunner::schedule_background(fw::Task task) {
    worker_->try_schedule(std::move(task));
}

void TaskRunner::wake() {
    sem_post(&posted_);
}

void TaskRunner::serve(Clock::time_point deadline) {
    run_queued();
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    // sem_clockwait takes an absolute time on the monotonic clock, which steady_clock is.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    timespec until{};
    until.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
    until.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
    while (sem_clockwait(&posted_, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
    }
    run_queued();
}

void TaskRunner::run_queued() {
    auto host = host_.lock();
    if (!host) return;  // tasks stay queued and are released with the runner
    while (auto task = queue_.try_pop())
        host->run_editor_task(*task);
}

void TaskRunner::run(EditorTask& task) {
    if (auto host = host_.lock()) host->run_editor_task(task);
}

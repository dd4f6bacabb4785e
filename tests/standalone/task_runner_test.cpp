// The main thread's task runner: tasks raised on the main thread run at once, tasks from other
// threads run in order when the main thread serves, the queue is bounded, and what is left when
// the runner goes is released unrun.
#include "standalone/task_runner.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Exercises the runner through a sink that records each notified value and the thread that
// delivered it. The test thread builds every runner and so plays the main thread, while
// short-lived std::threads play the others. A task from such a thread reaches the sink only inside
// serve, so the sink's plain vector needs no lock. Background workers are shared by key, and each
// test takes a key of its own.
struct RecordingSink : EditorTaskSink {
    std::vector<float> values;
    std::thread::id ran_on;
    void run_editor_task(EditorTask& task) override {
        ran_on = std::this_thread::get_id();
        if (auto* n = std::get_if<ParamChangedNotice>(&task)) values.push_back(n->normalized);
        if (auto* t = std::get_if<fw::Task>(&task)) (*t)();
    }
};

void serve_briefly(TaskRunner& runner) {
    // The deadline bounds the wait, so a serve that finds nothing to run still returns.
    runner.serve(TaskRunner::Clock::now() + std::chrono::milliseconds(20));
}

TEST(TaskRunner, MainThreadTaskRunsAtOnce) {
    auto sink = std::make_shared<RecordingSink>();
    TaskRunner runner(sink, 100);
    runner.schedule_editor_task(ParamChangedNotice{{}, 0.25f});
    EXPECT_EQ(sink->values, std::vector<float>{0.25f});
}

TEST(TaskRunner, OtherThreadsTasksRunInOrderOnTheMainThread) {
    auto sink = std::make_shared<RecordingSink>();
    TaskRunner runner(sink, 101);
    std::thread([&] {
        for (int i = 0; i < 5; ++i)
            runner.schedule_editor_task(ParamChangedNotice{{}, i * 0.1f});
    }).join();
    EXPECT_TRUE(sink->values.empty());  // queued until the main thread serves
    serve_briefly(runner);
    // Exact comparison holds because i * 0.1f rounds to the same floats as the literals, for
    // instance 3 * 0.1f to 0.3f.
    EXPECT_EQ(sink->values, (std::vector<float>{0.0f, 0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(sink->ran_on, std::this_thread::get_id());
}

TEST(TaskRunner, ServeWakesForATaskAndForWake) {
    auto sink = std::make_shared<RecordingSink>();
    TaskRunner runner(sink, 102);
    std::thread producer([&] {
        // Gives the main thread time to be waiting inside serve; if it is not there yet, the loop
        // below still picks the task up.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        runner.schedule_editor_task(ParamChangedNotice{{}, 1.0f});
    });
    // A far deadline: serve returns because the task arrived, not because time ran out.
    while (sink->values.empty())
        runner.serve(TaskRunner::Clock::now() + std::chrono::hours(1));
    producer.join();
    // The wake is finished before serve begins, so it has to be remembered: were it lost, the next
    // serve would wait out its hour.
    std::thread([&] { runner.wake(); }).join();
    runner.serve(TaskRunner::Clock::now() + std::chrono::hours(1));
    EXPECT_EQ(sink->values, std::vector<float>{1.0f});
}

TEST(TaskRunner, FullQueueDropsFurtherTasks) {
    auto sink = std::make_shared<RecordingSink>();
    TaskRunner runner(sink, 103);
    std::thread([&] {
        // Nobody serves during this loop, so scheduling into a full queue must return at once;
        // waiting for room would hang the join.
        for (std::size_t i = 0; i < TaskRunner::kCapacity + 10; ++i) {
            runner.schedule_editor_task(ParamChangedNotice{{}, 0.5f});
        }
    }).join();
    serve_briefly(runner);
    EXPECT_EQ(sink->values.size(), TaskRunner::kCapacity);
}

TEST(TaskRunner, QueuedTasksAreReleasedUnrun) {
    auto sink = std::make_shared<RecordingSink>();
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        TaskRunner runner(sink, 104);
        // Scheduling from another thread is what queues the task; on this thread it would run at
        // once.
        std::thread([&] { runner.schedule_editor_task(fw::Task([ran] { ++*ran; })); }).join();
    }
    EXPECT_EQ(*ran, 0);
    EXPECT_EQ(ran.use_count(), 1);  // the task's closure was released with the runner
}

TEST(TaskRunner, NothingRunsOnceTheHostIsGone) {
    auto sink = std::make_shared<RecordingSink>();
    TaskRunner runner(sink, 105);
    std::weak_ptr<RecordingSink> weak = sink;
    std::thread([&] { runner.schedule_editor_task(ParamChangedNotice{{}, 0.5f}); }).join();
    // Drops the only strong reference while a task is still queued; the runner must not be keeping
    // the sink alive.
    sink.reset();
    serve_briefly(runner);  // must not touch the released host
    EXPECT_TRUE(weak.expired());
}

TEST(BackgroundWorker, SharedPerKeyEndedByTheLastHandle) {
    auto sink = std::make_shared<RecordingSink>();
    std::weak_ptr<BackgroundWorker> worker;
    {
        auto first = std::make_unique<TaskRunner>(sink, 106);
        auto second = std::make_unique<TaskRunner>(sink, 106);
        // The shared_ptr returned here dies with the statement, so afterwards only the two runners
        // hold the worker.
        worker = BackgroundWorker::shared(106);
        EXPECT_NE(BackgroundWorker::shared(107), worker.lock());

        std::promise<std::string> name;
        first->schedule_background([&name] {
            char buffer[32] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            name.set_value(buffer);
        });
        auto future = name.get_future();
        // Waiting here also keeps the promise alive until the background task, which holds it by
        // reference, has set it.
        ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(future.get(), "bg-worker");
        // The second runner has the same key and still holds the worker.
        first.reset();
        EXPECT_FALSE(worker.expired());
    }
    EXPECT_TRUE(worker.expired());
}

}  // namespace

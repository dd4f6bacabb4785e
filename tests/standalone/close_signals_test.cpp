// The close signals: Ctrl+C and Ctrl+\ arrive as Interrupt, a terminal hang-up and SIGTERM as
// Terminate, none of them ends the process, and the handler can be registered only once. Where
// the handler thread cannot be started, they end the process as in any program.
#include "standalone/close_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Each in a process of its own, started afresh: the handler is registered once per process.
TEST(CloseSignalsDeathTest, WithoutTheHandlerThreadEachSignalEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int sig : {SIGINT, SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                block_close_signals();
                auto ok = install_close_signal_handler([](CloseSignal) { std::_Exit(2); },
                                                       [](void (*)()) { return false; });
                if (ok || ok.error() != "Ctrl-C error: Unexpected system error") std::_Exit(3);
                kill(getpid(), sig);
                std::this_thread::sleep_for(std::chrono::seconds(60));
                std::_Exit(4);
            },
            testing::KilledBySignal(sig), "");
    }
}

TEST(CloseSignals, EachSignalReachesTheHandlerOnce) {
    block_close_signals();
    std::mutex mutex;
    std::vector<CloseSignal> seen;
    std::promise<void> four;
    auto ok = install_close_signal_handler([&](CloseSignal s) {
        std::lock_guard lock(mutex);
        seen.push_back(s);
        if (seen.size() == 4) four.set_value();
    });
    ASSERT_TRUE(ok);
    // Sent one by one and waited for, so the kernel does not merge two pending ones.
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) {
        std::size_t before = 0;
        {
            std::lock_guard lock(mutex);
            before = seen.size();
        }
        kill(getpid(), sig);
        for (int i = 0; i < 2000; ++i) {
            std::lock_guard lock(mutex);
            if (seen.size() > before) break;
            usleep(1000);
        }
    }
    ASSERT_EQ(four.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (std::vector<CloseSignal>{CloseSignal::Interrupt, CloseSignal::Interrupt,
                                              CloseSignal::Terminate, CloseSignal::Terminate}));

    auto again = install_close_signal_handler([](CloseSignal) {});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "Ctrl-C error: Ctrl-C signal handler already registered");
}

}  // namespace

// The close signals: Ctrl+C and Ctrl+\ arrive as Interrupt, a terminal hang-up and SIGTERM as
// Terminate, none of them ends the process, and the handler can be registered only once.
#include "standalone/close_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace {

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

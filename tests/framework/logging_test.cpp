// The fatal-error hook names the thread that failed: its own name, or "unnamed" for a thread that
// was never given one (on Linux such a thread carries the name of the thread that started it).
#include "framework/logging.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include <pthread.h>

namespace {

std::string fatal_line_on_a_thread(const char* name) {
    testing::internal::CaptureStderr();
    std::thread([name] {
        if (name != nullptr) pthread_setname_np(pthread_self(), name);
        try {
            fw::fatal("boom");
        } catch (const fw::FatalError&) {
        }
    }).join();
    return testing::internal::GetCapturedStderr();
}

TEST(FatalHook, NamesTheFailingThread) {
    unsetenv("TARVEX_LOG");
    fw::init_logger();
    EXPECT_NE(fatal_line_on_a_thread(nullptr).find("thread 'unnamed' failed: boom"),
              std::string::npos);
    EXPECT_NE(fatal_line_on_a_thread("bg-worker").find("thread 'bg-worker' failed: boom"),
              std::string::npos);
}

}  // namespace

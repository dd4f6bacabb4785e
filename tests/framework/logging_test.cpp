// The fatal-error hook names the thread that failed: its own name, or "unnamed" for a thread that
// was never given one (on Linux such a thread carries the name of the thread that started it);
// the log file's fall-back to the standard error stream.
#include "framework/logging.h"
#include "framework/log_file_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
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

namespace {

// How often `needle` stands in `text`.
int lines_with(const std::string& text, const std::string& needle) {
    int count = 0;
    for (std::size_t at = 0; (at = text.find(needle, at)) != std::string::npos; at += needle.size())
        ++count;
    return count;
}

// A log file that stops taking writes: one warning on the standard error stream names it and
// why, and every line from the one that failed on goes there; the library's own error lines
// never show.
TEST(LogFileSink, AFileThatStopsTakingWritesHandsTheLogToStandardError) {
    const std::string kept = testing::TempDir() + "log_file_sink_removed.log";
    struct Case {
        std::string path;
        int lines_before_failing;  // lines written before the file stops taking them
        std::string why;
    } cases[] = {
        {"/dev/full", 0, "Failed flush to file /dev/full: No space left on device"},
        {kept, 1, "the log file " + kept + " was removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::remove(kept.c_str());
        spdlog::logger logger("test", std::make_shared<fw::LogFileSink>(c.path));
        logger.set_pattern("%l %v");
        logger.set_error_handler([](const std::string&) {});
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) {
            if (i == c.lines_before_failing && c.path == kept) std::remove(kept.c_str());
            logger.info("line {}", i);
        }
        logger.flush();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines_with(err, "warning TARVEX_LOG: " + c.why +
                                      "; logging to the standard error stream instead\n"),
                  1)
            << err;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lines_with(err, "info line " + std::to_string(i) + "\n"),
                      i < c.lines_before_failing ? 0 : 1)
                << err;
        }
        EXPECT_EQ(err.find("LOG ERROR"), std::string::npos) << err;
    }
    std::remove(kept.c_str());
}

}  // namespace

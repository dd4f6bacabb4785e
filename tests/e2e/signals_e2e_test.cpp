// No signal ends the program by its default action: a SIGTERM right at the start ends it with
// status 0, and a standard error stream that nobody reads (a closed pipe) only makes the log's
// writes fail. Standard streams closed at the start are /dev/null for the whole run, so the log
// lines do not land in a file or socket that took their descriptor; a log file that takes no
// writes hands the log to the standard error stream.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/e2e/program.h"

namespace {

using namespace std::chrono_literals;

// The named mask ("SigBlk", "SigIgn") of a process as /proc shows it; 0 once it is gone.
std::uint64_t signal_mask(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(name + ":"))
            return std::stoull(line.substr(name.size() + 1), nullptr, 16);
    }
    return 0;
}

std::uint64_t bit(int sig) {
    return std::uint64_t{1} << (sig - 1);
}

TEST(SignalsE2E, SigtermInTheFirstMillisecondEndsTheRunCleanly) {
    test::TempDir dir;
    const std::uint64_t close_signals = bit(SIGINT) | bit(SIGQUIT) | bit(SIGHUP) | bit(SIGTERM);
    constexpr int kTries = 20;
    int clean = 0;
    for (int i = 0; i < kTries; ++i) {
        auto program = test::start_program({"--backend", "dummy"}, test::no_sound_env(dir), dir,
                                           "early_" + std::to_string(i));
        ASSERT_TRUE(program->started());
        // The program's first own code blocks the close signals and ignores the write signals;
        // the kernel's exec and the dynamic loader come before it and are nobody's to guard.
        const auto until = std::chrono::steady_clock::now() + 60s;
        std::uint64_t blocked = 0;
        while ((blocked & close_signals) != close_signals && program->running() &&
               std::chrono::steady_clock::now() < until) {
            blocked = signal_mask(program->pid(), "SigBlk");
        }
        const std::uint64_t ignored = signal_mask(program->pid(), "SigIgn");
        EXPECT_EQ(blocked & close_signals, close_signals) << "try " << i;
        EXPECT_EQ(ignored & (bit(SIGPIPE) | bit(SIGXFSZ)), bit(SIGPIPE) | bit(SIGXFSZ));
        // Spread over the first millisecond: while the libraries start, before the handler
        // thread exists, before the logger.
        const auto at =
            std::chrono::steady_clock::now() + std::chrono::microseconds(i * 1000 / kTries);
        while (std::chrono::steady_clock::now() < at) {
        }
        program->send(SIGTERM);
        ASSERT_TRUE(program->wait_for_exit(20s)) << "try " << i << ": no end after SIGTERM";
        EXPECT_EQ(program->exit_status(), 0) << "try " << i << "\n" << program->err();
        if (program->exit_status() == 0) ++clean;
    }
    EXPECT_EQ(clean, kTries);
}

TEST(SignalsE2E, StandardErrorOnAClosedPipeRunsHeadlessUntilCtrlC) {
    test::TempDir dir;
    auto program = test::start_program({}, test::no_sound_env(dir), dir, "closed_pipe",
                                       test::ErrStream::ClosedPipe);
    // Every log line so far was a failed write; the program runs on (the dummy clock, headless).
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(program->running()) << "ended with status " << program->exit_status();
    program->send(SIGINT);
    ASSERT_TRUE(program->wait_for_exit(10s));
    EXPECT_EQ(program->exit_status(), 0);
}

TEST(SignalsE2E, ClosedStandardStreamsAreDevNullForTheWholeRun) {
    test::TempDir dir;
    // The automatic choice: the JACK and device-layer attempts open their sockets and files before
    // the fallback to the dummy clock logs its lines.
    auto program = test::start_program({}, test::no_sound_env(dir), dir, "streams_closed",
                                       test::ErrStream::StreamsClosed);
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(program->running()) << "ended with status " << program->exit_status();
    for (int fd = 0; fd <= 2; ++fd) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(
            "/proc/" + std::to_string(program->pid()) + "/fd/" + std::to_string(fd), ec);
        EXPECT_EQ(target.string(), "/dev/null") << "descriptor " << fd << ": " << ec.message();
    }
    program->send(SIGINT);
    ASSERT_TRUE(program->wait_for_exit(10s));
    EXPECT_EQ(program->exit_status(), 0);
}

TEST(SignalsE2E, ALogFileThatTakesNoWritesHandsTheLogToStandardError) {
    test::TempDir dir;
    test::Env env = test::no_sound_env(dir);
    env.emplace_back("TARVEX_LOG", "/dev/full");
    auto program = test::start_program({"--backend", "dummy"}, env, dir, "log_full");
    const std::string headless =
        "No GUI available for Tarvex Moskel Jorl Zorp, blocking indefinitely...";
    ASSERT_TRUE(program->wait_for_err(headless, 30s)) << program->err();
    program->send(SIGINT);
    ASSERT_TRUE(program->wait_for_exit(10s));
    EXPECT_EQ(program->exit_status(), 0);
    const std::string err = program->err();
    const std::string warning =
        "warning] TARVEX_LOG: Failed flush to file /dev/full: No space left on device; logging to "
        "the standard error stream instead\n";
    const auto first = err.find(warning);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(warning, first + 1), std::string::npos) << err;
    EXPECT_NE(err.find("Failed to open editor: "), std::string::npos) << err;
    EXPECT_EQ(err.find("LOG ERROR"), std::string::npos) << err;
}

}  // namespace

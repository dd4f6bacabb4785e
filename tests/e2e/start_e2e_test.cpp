// The program started where its window cannot come at once, or at all, as on odd machines: an
// X server still starting, too few threads for the toolkit, no session bus. It never aborts, a
// close signal ends it, and nothing it started outlives it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "tests/e2e/own_user.h"
#include "tests/e2e/program.h"
#include "tests/e2e/x_server.h"

namespace {

using namespace std::chrono_literals;

const std::string kTitle = "Tarvex Moskel Jorl Zorp";
const std::string kHeadless =
    "No GUI available for Tarvex Moskel Jorl Zorp, blocking indefinitely...";
// The toolkit's line for a thread that the system refused.
const std::string kThreadFailure = "Thread creation error";

// The processes (other than those the test knows) whose environment holds `entry`.
std::vector<pid_t> processes_with(const std::string& entry) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = proc.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string environ = '\0' + test::read_file(proc.path() / "environ");
        if (environ.find('\0' + entry + '\0') != std::string::npos)
            found.push_back(std::stoi(name));
    }
    return found;
}

TEST(StartE2E, AnXServerStillStartingLeavesTheRunWithOrWithoutItsWindowNeverAborted) {
#if !MJZ_HAVE_EDITOR_KIT
    GTEST_SKIP() << "built without the editor";
#endif
    for (const char* tool : {"Xvfb", "xdotool"})
        ASSERT_TRUE(test::on_path(tool)) << tool << " is not installed: scripts/setup installs it";
    // The program starts this long after the server was started, while it comes up.
    for (int offset_ms = 0; offset_ms <= 1200; offset_ms += 100) {
        SCOPED_TRACE("the program started " + std::to_string(offset_ms) + " ms after Xvfb");
        test::TempDir dir;
        test::XServer x(dir, test::XServer::unused_display());
        std::this_thread::sleep_for(std::chrono::milliseconds(offset_ms));
        test::Env env = test::no_sound_env(dir);
        env.emplace_back("DISPLAY", x.display());
        env.emplace_back("TARVEX_NO_DROP", "1");
        auto program = test::start_program({"--backend", "dummy"}, env, dir);

        std::optional<std::string> window;
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (!window && program->running() &&
               program->err().find(kHeadless) == std::string::npos &&
               std::chrono::steady_clock::now() < until) {
            window = x.wait_for_window(kTitle, 100ms);
        }
        ASSERT_TRUE(program->running()) << program->err();
        if (window) {
            ASSERT_TRUE(x.close_window(*window));
        } else {
            ASSERT_NE(program->err().find(kHeadless), std::string::npos) << program->err();
            program->send(SIGINT);
        }
        ASSERT_TRUE(program->wait_for_exit(10s)) << program->err();
        EXPECT_EQ(program->exit_status(), 0) << program->err();
    }
}

// As an ordinary user whose thread limit leaves the toolkit too few threads: the editor fails
// (it may hang while it sets up) and the program runs on headless until SIGTERM ends it. The user
// is one of the test's own, so that the limit counts the program's threads alone.
TEST(StartE2E, TooFewThreadsForTheToolkitNeverAbortAndSigtermEndsTheRun) {
#if !MJZ_HAVE_EDITOR_KIT
    GTEST_SKIP() << "built without the editor";
#endif
    for (const char* tool : {"Xvfb", "prlimit", "setpriv"})
        ASSERT_TRUE(test::on_path(tool)) << tool << " is not installed: scripts/setup installs it";
    test::TempDir dir;
    const test::OwnUser user(dir);
    if (user.refused())
        GTEST_SKIP() << "cannot run the program as a user of its own: " << *user.refused();
    ASSERT_FALSE(user.failed()) << *user.failed();
    const std::string program_path = user.runnable_copy(MJZ_PROGRAM_PATH, dir);
    test::XServer x(dir);
    ASSERT_TRUE(x.wait_until_ready(10s)) << "Xvfb did not start:\n" << x.log();
    for (const int limit : {8, 16, 24, 32}) {
        SCOPED_TRACE("at most " + std::to_string(limit) + " threads as uid " +
                     std::to_string(user.uid()));
        std::vector<std::string> argv{"prlimit", "--nproc=" + std::to_string(limit), "--"};
        const auto as_user = user.setpriv();
        argv.insert(argv.end(), as_user.begin(), as_user.end());
        argv.insert(argv.end(), {program_path, "--backend", "dummy"});
        test::Env env = test::no_sound_env(dir);
        env.emplace_back("DISPLAY", x.display());
        env.emplace_back("TARVEX_NO_DROP", "1");
        env = test::program_env(env, dir);
        for (auto& [key, value] : env) {
            if (key == "HOME" || key == "XDG_RUNTIME_DIR" || key == "APPDATA")
                value = user.home().string();
        }
        test::ChildProcess program(argv, env, dir.path(), "limit_" + std::to_string(limit));
        // The toolkit has met the limit once it says so; the program must run on past it.
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (program.running() && !program.wait_for_err(kThreadFailure, 50ms) &&
               std::chrono::steady_clock::now() < until) {
            program.wait_for_exit(0ms);
        }
        ASSERT_TRUE(program.running()) << "status " << program.exit_status() << "\n"
                                       << program.err();
        ASSERT_NE(program.err().find(kThreadFailure), std::string::npos)
            << "no thread was refused:\n" << program.err();
        program.send(SIGTERM);
        ASSERT_TRUE(program.wait_for_exit(60s)) << program.err();
        EXPECT_EQ(program.exit_status(), 0) << program.err();
    }
}

// Where no session bus runs, a bus client would start one through dbus-launch, and that bus
// would stay after the program has ended.
TEST(StartE2E, WithoutASessionBusNothingOfTheProgramOutlivesIt) {
#if !MJZ_HAVE_EDITOR_KIT
    GTEST_SKIP() << "built without the editor";
#endif
    for (const char* tool : {"Xvfb", "xdotool"})
        ASSERT_TRUE(test::on_path(tool)) << tool << " is not installed: scripts/setup installs it";
    if (!test::on_path("dbus-launch"))
        GTEST_SKIP() << "dbus-launch is not installed (scripts/setup installs it): nothing here "
                        "could start a bus";
    test::TempDir dir;
    test::XServer x(dir);
    ASSERT_TRUE(x.wait_until_ready(10s)) << "Xvfb did not start:\n" << x.log();
    test::Env env = test::no_sound_env(dir);  // no bus socket in its XDG_RUNTIME_DIR
    env.emplace_back("DISPLAY", x.display());
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "");
    env.emplace_back("TARVEX_NO_DROP", "1");
    auto program = test::start_program({"--backend", "dummy"}, env, dir);
    const auto window = x.wait_for_window(kTitle, 20s);
    ASSERT_TRUE(window) << program->err();
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(x.close_window(*window));
    ASSERT_TRUE(program->wait_for_exit(10s)) << program->err();
    EXPECT_EQ(program->exit_status(), 0) << program->err();

    // Whatever the program started carries its environment.
    const std::vector<pid_t> left = processes_with("APPDATA=" + dir.path().string());
    for (const pid_t pid : left)
        kill(pid, SIGKILL);
    EXPECT_TRUE(left.empty()) << left.size() << " processes of the program's still ran";
}

}  // namespace

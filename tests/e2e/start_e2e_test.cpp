// The program started where its window cannot come at once, or at all, as on odd machines: an
// X server still starting or one that never answers, too few threads or too little address space
// for the toolkit, no session bus. It never aborts, a close signal ends it, and nothing it
// started outlives it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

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

// The program runs on until a SIGTERM, which ends it with status 0.
void expect_sigterm_ends(test::ChildProcess& program) {
    program.send(SIGTERM);
    ASSERT_TRUE(program.wait_for_exit(60s)) << program.err();
    EXPECT_EQ(program.exit_status(), 0) << program.err();
}

// Waits until the program's window is shown (its id), it runs headless or it has ended.
std::optional<std::string> window_or_headless(test::ChildProcess& program, const test::XServer& x,
                                              std::chrono::milliseconds limit) {
    std::optional<std::string> window;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!window && !program.wait_for_exit(0ms) &&
           program.err().find(kHeadless) == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        window = x.wait_for_window(kTitle, 100ms);
    }
    return window;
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
        test::show_window_on(env, x.display());
        auto program = test::start_program({"--backend", "dummy"}, env, dir);

        const std::optional<std::string> window = window_or_headless(*program, x, 30s);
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
        test::show_window_on(env, x.display());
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
        ASSERT_NO_FATAL_FAILURE(expect_sigterm_ends(program));
    }
}

// Under an address-space limit (ulimit -v) too small for the toolkit, one where it can just
// about start, and a large one: the window opens or the program runs headless, and no signal
// but the SIGTERM that ends it (status 0) is what ends it.
TEST(StartE2E, UnderAnAddressSpaceLimitNoSignalEndsTheRunButSigterm) {
#if !MJZ_HAVE_EDITOR_KIT
    GTEST_SKIP() << "built without the editor";
#endif
    for (const char* tool : {"Xvfb", "xdotool", "prlimit"})
        ASSERT_TRUE(test::on_path(tool)) << tool << " is not installed: scripts/setup installs it";
    test::TempDir dir;
    test::XServer x(dir);
    ASSERT_TRUE(x.wait_until_ready(10s)) << "Xvfb did not start:\n" << x.log();
    for (const long long megabytes : {300LL, 1200LL, 64000LL}) {
        SCOPED_TRACE("at most " + std::to_string(megabytes) + " MB of address space");
        test::Env env = test::no_sound_env(dir);
        test::show_window_on(env, x.display());
        const std::string tag = "as_" + std::to_string(megabytes);
        test::ChildProcess program(
            {"prlimit", "--as=" + std::to_string(megabytes * 1000000), "--", MJZ_PROGRAM_PATH,
             "--backend", "dummy"},
            test::program_env(env, dir), dir.path(), tag);
        const std::optional<std::string> window = window_or_headless(program, x, 40s);
        ASSERT_TRUE(program.running()) << "status " << program.exit_status() << "\n"
                                       << program.err();
        ASSERT_TRUE(window || program.err().find(kHeadless) != std::string::npos)
            << program.err();
        // A while with the window or headless: the toolkit's threads go on setting up.
        ASSERT_FALSE(program.wait_for_exit(2s)) << "status " << program.exit_status() << "\n"
                                                << program.err();
        ASSERT_NO_FATAL_FAILURE(expect_sigterm_ends(program));
    }
}

// An X server that takes the connection and never answers holds the window's set-up: Ctrl+C
// ends the run there as SIGTERM does, without waiting for the set-up to give up.
TEST(StartE2E, CtrlCEndsTheRunWhileTheWindowIsStillComing) {
#if !MJZ_HAVE_EDITOR_KIT
    GTEST_SKIP() << "built without the editor";
#endif
    test::TempDir dir;
    const std::string display = test::XServer::unused_display();
    std::filesystem::create_directories("/tmp/.X11-unix");
    const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << path << ": " << std::strerror(errno);
    ASSERT_EQ(listen(server, 8), 0);

    test::Env env = test::no_sound_env(dir);
    test::show_window_on(env, display);
    auto program = test::start_program({"--backend", "dummy"}, env, dir);
    // The program is waiting for the server once it has connected.
    pollfd waiting{server, POLLIN, 0};
    const bool connected = poll(&waiting, 1, 30000) == 1;
    const int client = connected ? accept4(server, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    EXPECT_GE(client, 0) << program->err();
    if (client >= 0) {
        program->send(SIGINT);
        EXPECT_TRUE(program->wait_for_exit(60s)) << program->err();
        EXPECT_EQ(program->exit_status(), 0) << program->err();
        // It ended on the signal, not once the set-up had given up.
        EXPECT_EQ(program->err().find("did not come within"), std::string::npos)
            << program->err();
        close(client);
    }
    close(server);
    unlink(path.c_str());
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
    test::show_window_on(env, x.display());
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "");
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

// Without any sound server the automatic choice falls back to the dummy clock, which runs at the
// wall clock's pace (sleeping, not spinning), and Ctrl+C ends the headless run with status 0; a
// display that cannot be reached leaves the run headless instead of ending the process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>

#include "tests/e2e/program.h"
#include "tests/e2e/x_server.h"

namespace {

using namespace std::chrono_literals;

TEST(FallbackE2E, NoSoundServerRunsTheDummyClockUntilCtrlC) {
    test::TempDir dir;
    auto program = test::start_program({}, test::no_sound_env(dir), dir);
    ASSERT_TRUE(program->wait_for_err("blocking indefinitely...", 10s)) << program->err();
    EXPECT_EQ(test::error_lines(program->err()),
              (std::vector<std::string>{
                  "Could not initialize either the JACK or the WASAPI backends, falling back to "
                  "the dummy audio backend: ",
                  "Falling back to the dummy audio backend, audio and MIDI will not work"}))
        << program->err();
    EXPECT_EQ(program->err().find("Using the"), std::string::npos);

    // A clock that sleeps between periods uses a small part of one core; a spinning one all of it.
    const long before = test::cpu_ticks(program->pid());
    std::this_thread::sleep_for(1s);
    const long used = test::cpu_ticks(program->pid()) - before;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 2) << "the dummy clock does not sleep";
    EXPECT_TRUE(program->running());

    program->send(SIGINT);
    ASSERT_TRUE(program->wait_for_exit(10s));
    EXPECT_EQ(program->exit_status(), 0);
    EXPECT_NE(program->err().find("Failed to open editor: "), std::string::npos);
}

}  // namespace

namespace {

// With the editor open, Ctrl+C does not end the program; SIGTERM, as at a shut-down,
// stops it cleanly with status 0 (the audio thread joined, the window left to the process's end).
TEST(FallbackE2E, EditorOpenIgnoresCtrlCAndStopsOnSigterm) {
#if !MJZ_HAVE_EDITOR_KIT
    GTEST_SKIP() << "built without the editor";
#endif
    for (const char* tool : {"Xvfb", "xdotool"})
        ASSERT_TRUE(test::on_path(tool)) << tool << " is not installed: scripts/setup installs it";
    test::TempDir dir;
    // A display of the test's own, so that the window's showing tells that the editor is open.
    test::XServer x(dir);
    ASSERT_TRUE(x.wait_until_ready(10s)) << "Xvfb did not start:\n" << x.log();
    test::Env env = test::no_sound_env(dir);
    test::show_window_on(env, x.display());
    auto program = test::start_program({"--backend", "dummy"}, env, dir, "editor");
    ASSERT_TRUE(x.wait_for_window("Tarvex Moskel Jorl Zorp", 60s))
        << "the editor did not open:\n" << program->err();

    program->send(SIGINT);
    EXPECT_FALSE(program->wait_for_exit(500ms)) << "Ctrl+C ended the program with the editor open";

    program->send(SIGTERM);
    ASSERT_TRUE(program->wait_for_exit(30s)) << "no clean end on SIGTERM";
    EXPECT_EQ(program->exit_status(), 0) << program->err();
    EXPECT_TRUE(test::error_lines(program->err()).empty()) << program->err();
}

}  // namespace

namespace {

// A display that cannot be reached, or a platform that cannot show a window here (Qt's own
// start-up fails on it, and would end the process), leaves the run headless; with a log file
// nothing reaches the standard error stream.
TEST(FallbackE2E, NoWindowPossibleRunsHeadlessUntilCtrlCAndLogsToItsFile) {
#if !MJZ_HAVE_EDITOR_KIT
    GTEST_SKIP() << "built without the editor";
#endif
    test::TempDir dir;
    // A socket file that nobody listens on any more.
    const std::string dead_socket = (dir.path() / "dead_wayland").string();
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, dead_socket.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    struct Case {
        test::Env env;
        const char* reason;  // part of the editor's failure
    };
    const Case cases[] = {
        {{{"DISPLAY", ":987"}}, "cannot connect to the X display ':987'"},
        {{{"QT_QPA_PLATFORM", "bogus"}}, "no Qt platform plugin 'bogus'"},
        // Without the Wayland plugin installed the plugin is missing; with it, the socket is dead.
        {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", dead_socket}}, "'wayland"},
        // Both of the platforms tried by default fail.
        {{{"WAYLAND_DISPLAY", dead_socket}, {"DISPLAY", ":987"}}, "X display ':987'"},
        // No framebuffer, no DRM device, no EGL display: Qt's own reasons.
        {{{"QT_QPA_PLATFORM", "linuxfb"}}, ""},
        {{{"QT_QPA_PLATFORM", "eglfs"}}, ""},
        {{{"QT_QPA_PLATFORM", "minimalegl"}}, ""},
    };
    for (const auto& c : cases) {
        const std::string tag = "display_" + std::to_string(&c - cases);
        const std::string log_path = (dir.path() / (tag + ".log")).string();
        test::Env env = test::no_sound_env(dir);
        env.insert(env.end(), c.env.begin(), c.env.end());
        env.emplace_back("TARVEX_LOG", log_path);
        const std::string what = c.env[0].first + "=" + c.env[0].second;
        auto program = test::start_program({"--backend", "dummy"}, env, dir, tag);
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (test::read_file(log_path).find(
                   "No GUI available for Tarvex Moskel Jorl Zorp, blocking indefinitely...") ==
                   std::string::npos &&
               program->running() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(program->running()) << what << "\n" << test::read_file(log_path);
        program->send(SIGINT);
        ASSERT_TRUE(program->wait_for_exit(10s)) << what;
        const std::string log = test::read_file(log_path);
        EXPECT_EQ(program->exit_status(), 0) << what << "\n" << log;
        EXPECT_EQ(test::error_lines(log), std::vector<std::string>{"Failed to open editor: "})
            << what << "\n"
            << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << what << "\n" << log;
        EXPECT_EQ(program->err(), "") << what;
    }
}

}  // namespace

// Without any sound server the automatic choice falls back to the dummy clock, which runs at the
// wall clock's pace (sleeping, not spinning), and Ctrl+C ends the headless run with status 0.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/e2e/program.h"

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

// With the editor open (offscreen), Ctrl+C does not end the program; SIGTERM, as at a shut-down,
// stops it cleanly with status 0 (the audio thread joined, the window left to the process's end).
TEST(FallbackE2E, EditorOpenIgnoresCtrlCAndStopsOnSigterm) {
#if !MJZ_HAVE_EDITOR_KIT
    GTEST_SKIP() << "built without the editor";
#endif
    test::TempDir dir;
    test::Env env = test::no_sound_env(dir);
    env.emplace_back("QT_QPA_PLATFORM", "offscreen");
    env.emplace_back("TARVEX_NO_DROP", "1");
    env.emplace_back("APPDATA", dir.path().string());
    test::ChildProcess program({MJZ_PROGRAM_PATH, "--backend", "dummy"}, env, dir.path(), "editor");
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(program.running()) << program.err();
    ASSERT_EQ(program.err().find("No GUI available"), std::string::npos)
        << "the editor did not open offscreen:\n"
        << program.err();

    program.send(SIGINT);
    EXPECT_FALSE(program.wait_for_exit(500ms)) << "Ctrl+C ended the program with the editor open";

    program.send(SIGTERM);
    ASSERT_TRUE(program.wait_for_exit(10s)) << "no clean end on SIGTERM";
    EXPECT_EQ(program.exit_status(), 0) << program.err();
    EXPECT_TRUE(test::error_lines(program.err()).empty()) << program.err();
}

}  // namespace

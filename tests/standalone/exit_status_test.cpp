// The program's exit statuses, run for real on a machine without sound: help, command-line
// errors, invalid layouts and backends named on the command line that cannot be created.
#include <gtest/gtest.h>

#include "tests/e2e/program.h"

namespace {

using namespace std::chrono_literals;

struct Case {
    std::vector<std::string> args;
    int status;
    const char* out_part;  // on standard output, or ""
    const char* err_part;  // on standard error, or ""
    const char* absent;    // must not appear on standard error, or ""
};

TEST(ExitStatus, Table) {
    const std::string listing =
        "The available audio layouts are:\n"
        "1: Moskel Jorl Zorp (0 input channels, 2 output channels, 1 sidechain inputs)";
    const std::vector<Case> cases = {
        {{"-h"}, 0, "Usage: tarvex_moskel_jorl_zorp [OPTIONS]\n", "", ""},
        {{"--help"}, 0, "Possible values:", "", ""},
        {{"--version"}, 2, "", "Usage: tarvex_moskel_jorl_zorp [OPTIONS]", ""},
        {{"--backend", "JACK"}, 2, "", "possible values", ""},
        {{"--sample-rate", "0"}, 2, "", "44.5 to 768000", ""},
        {{"--sample-rate", "1e9"}, 2, "", "44.5 to 768000", ""},
        {{"--tempo", "nan"}, 2, "", "tempo", ""},
        // The listing comes before any backend is tried, whichever backend is asked for.
        {{"--audio-layout", "2"}, 1, "", listing.c_str(), "backend"},
        {{"-l", ""}, 1, "", listing.c_str(), "backend"},
        {{"--backend", "dummy", "--audio-layout", "x"}, 1, "", listing.c_str(), "backend"},
        {{"--backend", "jack", "-l", "0"}, 1, "", listing.c_str(), "JACK"},
        // A backend named on the command line that fails ends the program, without a fallback.
        {{"--backend", "jack"},
         1,
         "",
         "Could not initialize the JACK backend: Error while initializing the JACK client: ",
         "WASAPI"},
        {{"--backend", "wasapi"}, 1, "", "Could not initialize the WASAPI backend: ", "JACK"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        auto program = test::start_program(c.args, test::no_sound_env(dir), dir);
        const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        ASSERT_TRUE(program->wait_for_exit(20s)) << what;
        EXPECT_EQ(program->exit_status(), c.status) << what << "\n" << program->err();
        EXPECT_NE(program->out().find(c.out_part), std::string::npos) << what;
        EXPECT_NE(program->err().find(c.err_part), std::string::npos) << what << "\n"
                                                                      << program->err();
        if (*c.absent != '\0') {
            EXPECT_EQ(program->err().find(c.absent), std::string::npos) << what << "\n"
                                                                        << program->err();
        }
    }
}

TEST(ExitStatus, NamedBackendFailureIsTheOnlyErrorLine) {
    test::TempDir dir;
    auto program = test::start_program({"--backend", "jack"}, test::no_sound_env(dir), dir);
    ASSERT_TRUE(program->wait_for_exit(20s));
    EXPECT_EQ(test::error_lines(program->err()),
              std::vector<std::string>{"Could not initialize the JACK backend: "})
        << program->err();
}

}  // namespace

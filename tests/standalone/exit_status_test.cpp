// The program's exit statuses, run for real on a machine without sound: help, command-line
// errors, invalid layouts and backends named on the command line that cannot be created.
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include "tests/e2e/program.h"

namespace {

using namespace std::chrono_literals;

// Each test starts the program with chosen arguments in an environment from test::no_sound_env,
// waits for it to end, and then compares its exit status and captured output with what is
// expected. The rows of the first table share one loop, so a new command line needs just a new
// row; the other two tests look at the error lines and at the log file setting. An empty text in a
// row means no check. The output target comes last and has a default, so a row leaves it out
// unless standard output itself must fail.
struct Case {
    std::vector<std::string> args;
    int status;
    const char* out_part;  // on standard output, or ""
    const char* err_part;  // on standard error, or ""
    const char* absent;    // must not appear on standard error, or ""
    test::OutStream out = test::OutStream::File;
};

TEST(ExitStatus, Table) {
    // The rows below keep only the pointer from listing.c_str(), so this string has to stay alive
    // and unchanged until the loop has ended.
    const std::string listing =
        "The available audio layouts are:\n"
        "1: Moskel Jorl Zorp (0 input channels, 2 output channels, 1 sidechain inputs)";
    // The row order is arguments, status, text on standard output, text on standard error, text
    // that must be absent.
    const std::vector<Case> cases = {
        {{"-h"}, 0, "Usage: tarvex_moskel_jorl_zorp [OPTIONS]\n", "", ""},
        {{"--help"}, 0, "Possible values:", "", ""},
        // A help text that could not be written is not reported as shown.
        {{"--help"},
         1,
         "",
         "Could not write the help text: No space left on device",
         "",
         test::OutStream::Full},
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
        // Declared before the program, so it is destroyed after it: the directory outlasts the
        // process object that was started with it. Each row gets a new one, so no output carries
        // over from the row before.
        test::TempDir dir;
        auto program = test::start_program(c.args, test::no_sound_env(dir), dir, "program",
                                           test::ErrStream::File, c.out);
        // Labels a failure with the first two arguments at most, such as "--backend dummy"; the
        // ternary keeps a row with one argument from reading past the end.
        const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        // An assertion and not an expectation, because the status and the output mean something
        // only once the program has ended.
        ASSERT_TRUE(program->wait_for_exit(20s)) << what;
        EXPECT_EQ(program->exit_status(), c.status) << what << "\n" << program->err();
        // Searching for "" succeeds at position 0, so a row with an empty part passes here without
        // a special case.
        EXPECT_NE(program->out().find(c.out_part), std::string::npos) << what;
        EXPECT_NE(program->err().find(c.err_part), std::string::npos) << what << "\n"
                                                                      << program->err();
        // The guard is needed because an empty text is found in every string, which would fail
        // each row that has nothing to exclude.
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
    // Comparing the whole vector asks for exactly one entry, so a further error line, for instance
    // from a second backend, fails the test as well.
    EXPECT_EQ(test::error_lines(program->err()),
              std::vector<std::string>{"Could not initialize the JACK backend: "})
        << program->err();
}

TEST(ExitStatus, UnusableLogFileIsNamedOnceThenTheLogGoesToStandardError) {
    struct LogCase {
        const char* what;
        // A plain function pointer is enough since the lambdas capture nothing. The path is made
        // inside the loop because each case has its own temporary directory.
        std::string (*make_log_path)(const std::filesystem::path& dir);
        std::vector<std::string> args;
        int status;
        const char* reason;
        std::vector<std::string> errors;
    };
    const std::vector<LogCase> cases = {
        {"a file under a plain file",
         [](const std::filesystem::path& dir) {
             // The temporary stream creates an empty regular file and closes it at the end of the
             // statement. Using that file as a directory in the next path is what makes opening
             // the log fail.
             std::ofstream(dir / "plain_file").flush();
             return (dir / "plain_file" / "synth.log").string();
         },
         {"--backend", "jack"},
         1,
         "Not a directory",
         {"Could not initialize the JACK backend: "}},
        // Opening a FIFO without a reader for writing waits for a reader for good.
        {"a FIFO without a reader",
         [](const std::filesystem::path& dir) {
             const std::string path = (dir / "synth.log").string();
             // Creating the FIFO does not open it, so the test itself does not block here and no
             // reader exists when the program starts.
             return mkfifo(path.c_str(), 0600) == 0 ? path : std::string("mkfifo failed");
         },
         {"--help"},
         0,
         "nothing reads from it",
         {}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string path = c.make_log_path(dir.path());
        test::Env env = test::no_sound_env(dir);
        env.emplace_back("TARVEX_LOG", path);
        auto program = test::start_program(c.args, env, dir);
        ASSERT_TRUE(program->wait_for_exit(20s)) << c.what;
        EXPECT_EQ(program->exit_status(), c.status) << c.what;
        const std::string err = program->err();
        const auto first_end = err.find('\n');
        // Without a line end the later search would start at npos and find nothing, so the check
        // against a second warning would pass without having looked at anything.
        ASSERT_NE(first_end, std::string::npos) << c.what << "\n" << err;
        const std::string first = err.substr(0, first_end);
        EXPECT_NE(first.find(" warning] "), std::string::npos) << c.what << "\n" << err;
        EXPECT_NE(first.find(path), std::string::npos) << c.what << "\n" << err;
        EXPECT_NE(first.find(c.reason), std::string::npos) << c.what << "\n" << err;
        // The search starts at the end of the first line, which skips the expected warning and
        // catches a repeat anywhere after it.
        EXPECT_EQ(err.find(" warning] ", first_end), std::string::npos) << c.what << "\n" << err;
        // For the FIFO the list is empty: the warning does not count as an error, and the help
        // still ends with status 0.
        EXPECT_EQ(test::error_lines(err), c.errors) << c.what << "\n" << err;
    }
}

}  // namespace

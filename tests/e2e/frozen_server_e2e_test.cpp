// A JACK server that hangs (stopped with SIGSTOP) does not hold the program: Ctrl+C ends it while
// it waits for the server to let it in, and during a run the stop gives up on the audio thread
// after a few seconds (more Ctrl+C change nothing), with one error line and status 1.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/e2e/jack_server.h"
#include "tests/e2e/program.h"

namespace {

using namespace std::chrono_literals;

class FrozenServerE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<test::JackServer>(dir_);
        jack_client_t* client = server_->open_client("mjz_probe", 10s);
        ASSERT_NE(client, nullptr) << "jackd did not start:\n" << server_->log();
        jack_client_close(client);
    }
    void TearDown() override {
        program_.reset();
        server_.reset();  // resumes the server before it stops it
    }

    test::TempDir dir_;
    std::unique_ptr<test::JackServer> server_;
    std::unique_ptr<test::ChildProcess> program_;
};

TEST_F(FrozenServerE2E, CtrlCEndsTheProgramWhileItWaitsToOpenTheClient) {
    server_->freeze();
    program_ = test::start_program({"--backend", "jack"}, server_->env(), dir_);
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(program_->running()) << "ended with status " << program_->exit_status() << "\n"
                                     << program_->err();
    program_->send(SIGINT);
    ASSERT_TRUE(program_->wait_for_exit(15s)) << "Ctrl+C did not end it:\n" << program_->err();
    EXPECT_EQ(program_->exit_status(), 0) << program_->err();
}

TEST_F(FrozenServerE2E, TheStopGivesUpOnTheAudioThreadWithOneErrorAndStatusOne) {
    struct Case {
        const char* what;
        bool repeat;  // one more Ctrl+C every 300 ms until the program ends
        const char* error;
    };
    const Case cases[] = {
        {"one Ctrl+C", false,
         "The audio server does not respond: the audio thread did not stop within 5 s\n"},
        {"Ctrl+C again", true,
         "The audio server does not respond: the audio thread did not stop within 5 s\n"},
    };
    for (const auto& c : cases) {
        program_ = test::start_program({"--backend", "jack"}, server_->env(), dir_, c.what);
        ASSERT_TRUE(program_->wait_for_err("blocking indefinitely...", 15s)) << program_->err();
        server_->freeze();
        program_->send(SIGINT);
        bool ended = false;
        for (auto until = std::chrono::steady_clock::now() + 15s;
             !ended && std::chrono::steady_clock::now() < until;) {
            ended = program_->wait_for_exit(300ms);
            if (c.repeat) program_->send(SIGINT);
        }
        ASSERT_TRUE(ended) << c.what << ": the program hangs\n" << program_->err();
        EXPECT_EQ(program_->exit_status(), 1) << c.what;
        const std::string err = program_->err();
        EXPECT_NE(err.find(c.error), std::string::npos) << c.what << "\n" << err;
        EXPECT_EQ(test::error_lines(err),
                  std::vector<std::string>{"The audio server does not respond: "})
            << c.what << "\n"
            << err;
        server_->thaw();
    }
}

}  // namespace

// The program on a real JACK server: its client and ports, a note played into "midi_input" that
// sounds from the note-on and decays to silence after the note-off, and a clean end on SIGTERM;
// the automatic choice picking JACK when a server runs; and the server dying under the program.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/e2e/jack_server.h"
#include "tests/e2e/program.h"
#include "tests/e2e/x_server.h"

namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

const std::string kClient = "tarvex_moskel_jorl_zorp";

class JackE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<test::JackServer>(dir_);
        jack_client_t* client = server_->open_client("mjz_probe", 10s);
        ASSERT_NE(client, nullptr) << "jackd did not start:\n" << server_->log();
        probe_ = std::make_unique<test::ProbeClient>(client);
    }
    void TearDown() override {
        program_.reset();
        probe_.reset();
        server_.reset();
    }

    // Waits until the program's client has registered its MIDI input.
    bool wait_for_ports() const {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until && program_->running()) {
            if (jack_port_by_name(probe_->client(), (kClient + ":midi_input").c_str())) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Waits until the program's client has connected `port` to `other`.
    bool wait_for_connection(const std::string& port, const std::string& other) const {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until) {
            jack_port_t* p = jack_port_by_name(probe_->client(), port.c_str());
            if (p != nullptr && jack_port_connected_to(p, other.c_str())) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Kills the server under the running program, which then ends by itself with status 1 and
    // these error lines. The program's own connections are made on its audio
    // thread beside the editor's start; they are waited for, so that a connection cut short by
    // the kill adds no line of its own.
    void kill_server_and_expect_end(const std::vector<std::string>& errors) {
        ASSERT_TRUE(wait_for_connection(kClient + ":out_2", "system:playback_2"))
            << program_->err();
        probe_.reset();  // the test's own client goes first, so that only the program is left
        ASSERT_TRUE(server_->kill());
        ASSERT_TRUE(program_->wait_for_exit(30s)) << "the program did not notice:\n"
                                                  << program_->err();
        EXPECT_EQ(program_->exit_status(), 1) << program_->err();
        EXPECT_EQ(test::error_lines(program_->err()), errors) << program_->err();
    }

    test::TempDir dir_;
    std::unique_ptr<test::JackServer> server_;
    std::unique_ptr<test::ProbeClient> probe_;
    std::unique_ptr<ChildProcess> program_;
};

TEST_F(JackE2E, PlaysANoteFromMidiInputAndStopsOnSigterm) {
    program_ = test::start_program({"--backend", "jack"}, server_->env(), dir_);
    ASSERT_TRUE(wait_for_ports()) << program_->err();

    jack_client_t* c = probe_->client();
    jack_port_t* midi = jack_port_by_name(c, (kClient + ":midi_input").c_str());
    ASSERT_NE(midi, nullptr);
    EXPECT_STREQ(jack_port_type(midi), JACK_DEFAULT_MIDI_TYPE);
    EXPECT_TRUE(jack_port_flags(midi) & JackPortIsInput);
    for (const char* port : {":out_1", ":out_2", ":patch_in_1", ":patch_in_2"}) {
        EXPECT_NE(jack_port_by_name(c, (kClient + port).c_str()), nullptr) << port;
    }

    ASSERT_TRUE(probe_->connect("mjz_probe:midi_out", kClient + ":midi_input"));
    ASSERT_TRUE(probe_->connect(kClient + ":out_1", "mjz_probe:in_1"));
    ASSERT_TRUE(probe_->connect(kClient + ":out_2", "mjz_probe:in_2"));

    probe_->wait_frames(9600);  // 0.2 s before any note: silence
    const std::size_t note_on_at = probe_->frames();
    EXPECT_EQ(probe_->peak(0, note_on_at), 0.0f);

    // The note-on lands 100 frames into a cycle of 256: the sound starts at that frame of the
    // cycle, not at the cycle's start (the event's offset reaches the plugin).
    ASSERT_TRUE(probe_->send(0x90, 60, 100, 100)) << server_->log();
    probe_->wait_frames(24000);
    const std::size_t note_off_at = probe_->frames();
    EXPECT_GT(probe_->peak(note_on_at, note_off_at), 0.01f) << "no sound after the note-on";
    const auto onset = probe_->first_above(note_on_at, 0.0f);
    ASSERT_TRUE(onset);
    EXPECT_EQ(*onset % 256, 100u) << "the note did not start at its offset";

    ASSERT_TRUE(probe_->send(0x80, 60, 0));
    // After the release the output falls to silence; look for 0.1 s of it within 10 s.
    bool silent = false;
    for (int i = 0; i < 100 && !silent; ++i) {
        probe_->wait_frames(4800);
        const std::size_t end = probe_->frames();
        silent = probe_->peak(end - 4800, end) < 1e-4f;
    }
    EXPECT_TRUE(silent) << "the note did not decay after the note-off";
    EXPECT_TRUE(probe_->all_finite(probe_->frames()));

    program_->send(SIGTERM);
    ASSERT_TRUE(program_->wait_for_exit(10s)) << "no clean end on SIGTERM";
    EXPECT_EQ(program_->exit_status(), 0) << program_->err();
    EXPECT_EQ(test::error_lines(program_->err()),
              std::vector<std::string>{"Failed to open editor: "})  // headless: no other error
        << program_->err();
    EXPECT_EQ(jack_port_by_name(c, (kClient + ":midi_input").c_str()), nullptr)
        << "the client was not closed";
}

TEST_F(JackE2E, AutomaticChoicePicksJackConnectsAsToldAndCtrlCEnds) {
    program_ = test::start_program({"--connect-jack-midi-input", "mjz_probe:midi_out",
                                    "--connect-jack-inputs", "system:capture_1"},
                                   server_->env(), dir_);
    ASSERT_TRUE(wait_for_ports()) << program_->err();
    EXPECT_TRUE(program_->wait_for_err("Using the JACK backend", 5s)) << program_->err();
    ASSERT_TRUE(program_->wait_for_err(
        "No GUI available for Tarvex Moskel Jorl Zorp, blocking indefinitely...", 5s));

    // The connections are made once the client is active; one source name feeds every input,
    // and the outputs go to the physical playback ports.
    jack_client_t* c = probe_->client();
    auto connected = [c](const std::string& port, const std::string& other) {
        jack_port_t* p = jack_port_by_name(c, port.c_str());
        return p != nullptr && jack_port_connected_to(p, other.c_str());
    };
    // The last one made.
    EXPECT_TRUE(wait_for_connection(kClient + ":midi_input", "mjz_probe:midi_out"));
    EXPECT_TRUE(connected(kClient + ":patch_in_1", "system:capture_1"));
    EXPECT_TRUE(connected(kClient + ":patch_in_2", "system:capture_1"));
    EXPECT_TRUE(connected(kClient + ":out_1", "system:playback_1"));
    EXPECT_TRUE(connected(kClient + ":out_2", "system:playback_2"));

    program_->send(SIGINT);
    ASSERT_TRUE(program_->wait_for_exit(10s));
    EXPECT_EQ(program_->exit_status(), 0);
    const std::string err = program_->err();
    EXPECT_NE(err.find("Failed to open editor: "), std::string::npos) << err;
    EXPECT_EQ(err.find("WASAPI"), std::string::npos) << err;
}

TEST_F(JackE2E, ServerThatDiesEndsTheRunWithOneErrorAndStatusOne) {
    program_ = test::start_program({"--backend", "jack"}, server_->env(), dir_);
    ASSERT_TRUE(wait_for_ports()) << program_->err();
    ASSERT_TRUE(program_->wait_for_err("blocking indefinitely...", 10s)) << program_->err();
    kill_server_and_expect_end({"The JACK server shut down: ", "Failed to open editor: "});
}

TEST_F(JackE2E, ServerThatDiesWithTheEditorOpenEndsTheRunWithStatusOne) {
#if !MJZ_HAVE_EDITOR_KIT
    GTEST_SKIP() << "built without the editor";
#endif
    for (const char* tool : {"Xvfb", "xdotool"})
        ASSERT_TRUE(test::on_path(tool)) << tool << " is not installed: scripts/setup installs it";
    // A display of the test's own, so that the window's showing tells that the editor is open.
    test::XServer x(dir_);
    ASSERT_TRUE(x.wait_until_ready(10s)) << "Xvfb did not start:\n" << x.log();
    test::Env env = server_->env();
    test::show_window_on(env, x.display());
    program_ = test::start_program({"--backend", "jack"}, env, dir_);
    ASSERT_TRUE(wait_for_ports()) << program_->err();
    ASSERT_TRUE(x.wait_for_window("Tarvex Moskel Jorl Zorp", 60s)) << program_->err();
    kill_server_and_expect_end({"The JACK server shut down: "});
}

}  // namespace

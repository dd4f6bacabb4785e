// The program's window on a private X server, driven with the pointer as a user drives it: a key
// of the on-screen keyboard, drawn where the layout puts it, sounds and is drawn held while it is
// pressed and decays to silence after the release; BYPASS silences the keys and a second click
// brings them back; closing the window ends the program cleanly, and so does a window that
// another client destroys. Losing the display (the X server dies, the window's connection is
// killed) stops the program as a close does, with its own word on it and status 1. The sound is
// recorded from the program's JACK outputs, the drawing read back from the screen.
#include <gtest/gtest.h>

#include "tests/e2e/jack_server.h"
#include "tests/e2e/program.h"
#include "tests/e2e/window_keys.h"
#include "tests/e2e/x_server.h"

namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::kDesignHeight;
using test::kDesignWidth;
using test::middle_c;
using test::Point;
using test::white_key_face;

const std::string kClient = "tarvex_moskel_jorl_zorp";
const std::string kTitle = "Tarvex Moskel Jorl Zorp";

// Held, a white key's face takes an amber tint that pulls the blue down.
bool held_white_key_face(std::uint32_t rgb) {
    return (rgb >> 16) >= 0xc0 && (rgb & 0xff) < 0x90;
}

// The middle of BYPASS, the last button of the header bar (frame 14 + row 12 + inner 16 + 1168
// across, frame 14 + row 12 + bar 16 down; 68 x 30).
Point bypass_button(const test::WindowGeometry& g) {
    return {g.x + (g.width - kDesignWidth) / 2 + 14 + 12 + 16 + 1168 + 34,
            g.y + (g.height - kDesignHeight) / 2 + 14 + 12 + 16 + 15};
}

class WindowE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "jackd"}) {
            ASSERT_TRUE(test::on_path(tool))
                << tool << " is not installed: scripts/setup installs it";
        }
        x_ = std::make_unique<test::XServer>(dir_);
        ASSERT_TRUE(x_->wait_until_ready(10s)) << "Xvfb did not start:\n" << x_->log();
        server_ = std::make_unique<test::JackServer>(dir_);
        jack_client_t* client = server_->open_client("mjz_probe", 10s);
        ASSERT_NE(client, nullptr) << "jackd did not start:\n" << server_->log();
        probe_ = std::make_unique<test::ProbeClient>(client);
    }
    void TearDown() override {
        program_.reset();
        probe_.reset();
        server_.reset();
        x_.reset();
    }

    // Starts the program on the JACK server with its window on the X server, records its outputs
    // and finds its window.
    void start() {
        test::Env env = server_->env();
        env.emplace_back("DISPLAY", x_->display());
        env.emplace_back("XDG_RUNTIME_DIR", dir_.path().string());
        program_ = test::start_program({"--backend", "jack"}, env, dir_);
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!jack_port_by_name(probe_->client(), (kClient + ":out_2").c_str())) {
            ASSERT_TRUE(program_->running() && std::chrono::steady_clock::now() < until)
                << "the program's JACK ports did not appear\n"
                << program_->err();
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(probe_->connect(kClient + ":out_1", "mjz_probe:in_1"));
        ASSERT_TRUE(probe_->connect(kClient + ":out_2", "mjz_probe:in_2"));

        const auto window = x_->wait_for_window(kTitle, 20s);
        ASSERT_TRUE(window) << "no window titled \"" << kTitle << "\"\n" << program_->err();
        window_ = *window;
        const auto geometry = x_->geometry(window_);
        ASSERT_TRUE(geometry);
        geometry_ = *geometry;
        // The key is on the screen once the first frame is drawn; a press before that can land
        // before the window takes input.
        const Point key = middle_c(geometry_);
        ASSERT_TRUE(x_->wait_for_pixel(key.x, key.y, white_key_face, 20s))
            << "no white key drawn at (" << key.x << ", " << key.y << "), colour 0x" << std::hex
            << x_->pixel(key.x, key.y).value_or(0);
    }

    struct Played {
        std::size_t pressed_at = 0;   // frames recorded before the press
        std::size_t released_at = 0;  // frames recorded before the release
    };
    // Presses middle C, holds it for 300 ms (from its first sound, when `sounds`, so that a slow
    // machine's latency does not cut the hold short) and lets go.
    Played play_middle_c(bool sounds) {
        Played played;
        const Point key = middle_c(geometry_);
        played.pressed_at = probe_->frames();
        EXPECT_TRUE(x_->press(key.x, key.y));
        if (sounds) {
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (!probe_->first_above(played.pressed_at, 0.01f) &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(5ms);
            }
            EXPECT_TRUE(x_->wait_for_pixel(key.x, key.y, held_white_key_face, 5s))
                << "the sounding key is not drawn held, colour 0x" << std::hex
                << x_->pixel(key.x, key.y).value_or(0);
        }
        std::this_thread::sleep_for(300ms);
        played.released_at = probe_->frames();
        EXPECT_TRUE(x_->release());
        if (sounds) {
            EXPECT_TRUE(x_->wait_for_pixel(key.x, key.y, white_key_face, 5s))
                << "the released key is still drawn held";
        }
        return played;
    }

    // True once 0.1 s in a row is silent, looked for within 10 s.
    bool falls_silent() const {
        for (int i = 0; i < 100; ++i) {
            probe_->wait_frames(4800);
            const std::size_t end = probe_->frames();
            if (probe_->peak(end - 4800, end) < 1e-4f) return true;
        }
        return false;
    }

    // The key sounded while held, still sounded at the release (the default patch sustains), and
    // then died away.
    void expect_sounded(const Played& played, const char* what) {
        EXPECT_GT(probe_->peak(played.pressed_at, played.released_at), 0.01f)
            << "no sound while the key was held " << what;
        EXPECT_GT(probe_->peak(played.released_at - 2400, played.released_at), 0.01f)
            << "the sound stopped before the key was released " << what;
        EXPECT_TRUE(falls_silent()) << "the sound did not decay after the release " << what;
    }

    // The program ended within 10 s with `status` and exactly these error lines, and closed its
    // JACK client.
    void expect_ended(int status, const std::vector<std::string>& errors, const char* after) {
        ASSERT_TRUE(program_->wait_for_exit(10s)) << after << " did not end the program\n"
                                                  << program_->err();
        EXPECT_EQ(program_->exit_status(), status) << program_->err();
        EXPECT_EQ(test::error_lines(program_->err()), errors) << program_->err();
        EXPECT_EQ(jack_port_by_name(probe_->client(), (kClient + ":out_1").c_str()), nullptr)
            << "the JACK client was not closed";
    }

    void toggle_bypass() {
        const Point button = bypass_button(geometry_);
        EXPECT_TRUE(x_->click(button.x, button.y));
        std::this_thread::sleep_for(300ms);  // the click's parameter change reaches the audio
    }

    test::TempDir dir_;
    std::unique_ptr<test::XServer> x_;
    std::unique_ptr<test::JackServer> server_;
    std::unique_ptr<test::ProbeClient> probe_;
    std::unique_ptr<ChildProcess> program_;
    std::string window_;
    test::WindowGeometry geometry_;
};

TEST_F(WindowE2E, KeysSoundWhileHeldBypassSilencesThemAndClosingTheWindowEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(geometry_.width, kDesignWidth);
    EXPECT_EQ(geometry_.height, kDesignHeight);

    probe_->wait_frames(4800);
    const Played first = play_middle_c(true);
    EXPECT_EQ(probe_->peak(0, first.pressed_at), 0.0f) << "sound before any key was pressed";
    expect_sounded(first, "(first press)");

    toggle_bypass();
    const Played bypassed = play_middle_c(false);
    probe_->wait_frames(9600);
    EXPECT_EQ(probe_->peak(bypassed.pressed_at, probe_->frames()), 0.0f)
        << "a key sounded with BYPASS on";

    toggle_bypass();
    expect_sounded(play_middle_c(true), "(after BYPASS went off)");
    EXPECT_TRUE(probe_->all_finite(probe_->frames()));

    ASSERT_TRUE(x_->close_window(window_)) << "could not reach the X server to close the window";
    expect_ended(0, {}, "closing the window");
}

// No close request comes: the window is simply gone. The program must not run on windowless
// (where Ctrl+C does not end it).
TEST_F(WindowE2E, AWindowDestroyedByAnotherClientEndsTheProgramAsAClose) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(x_->destroy_window(window_));
    expect_ended(0, {}, "destroying the window");
}

// The toolkit ends the process itself when its display goes; the program first stops as at a
// close (audio stopped, JACK client closed) and says why.
struct DisplayLoss {
    const char* name;
    bool (*lose)(test::XServer& x, const std::string& window);
};

void PrintTo(const DisplayLoss& loss, std::ostream* out) {
    *out << loss.name;
}

class DisplayLossE2E : public WindowE2E, public ::testing::WithParamInterface<DisplayLoss> {};

TEST_P(DisplayLossE2E, StopsTheProgramAsAClosedWindowDoesAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(GetParam().lose(*x_, window_));
    expect_ended(1, {"Lost the connection to the editor window's display, stopping"},
                 "losing the display");
}

INSTANTIATE_TEST_SUITE_P(
    , DisplayLossE2E,
    ::testing::Values(DisplayLoss{"ServerKilled",
                                  [](test::XServer& x, const std::string&) { return x.kill(); }},
                      DisplayLoss{"ConnectionKilled",
                                  [](test::XServer& x, const std::string& window) {
                                      return x.kill_client(window);
                                  }}),
    [](const ::testing::TestParamInfo<DisplayLoss>& info) { return info.param.name; });

}  // namespace

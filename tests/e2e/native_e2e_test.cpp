// The `wasapi` backend on the system's device layer, against a private PulseAudio server with a
// null sink: the stream opens on the named or default output at the requested rate (and the
// capture for "Patch In" on the named input), its output reaches the sink (recorded from the
// monitor), an unknown device lists the devices, a MIDI input that cannot be opened is reported,
// and a server that dies under the program ends the run.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <sstream>

#include "tests/e2e/program.h"
#include "tests/e2e/pulse_server.h"
#include "tests/e2e/window_keys.h"
#include "tests/e2e/x_server.h"

namespace {

using namespace std::chrono_literals;

// The fundamental of the first channel of interleaved stereo `samples` at `rate`, from the
// strongest normalised autocorrelation between 100 and 1000 Hz, refined between lags by a parabola
// through the peak and its neighbours.
double fundamental(const std::vector<float>& samples, int rate) {
    std::vector<double> x;
    for (std::size_t i = 0; i < samples.size(); i += 2)
        x.push_back(samples[i]);
    const std::size_t window = std::min<std::size_t>(x.size() / 2, 8192);
    const std::size_t first = rate / 1000;
    const std::size_t last = rate / 100;
    if (x.size() < window + last + 1) return 0.0;
    std::vector<double> r(last + 2, 0.0);
    for (std::size_t lag = first - 1; lag <= last + 1; ++lag) {
        double sum = 0.0;
        double energy = 0.0;
        for (std::size_t i = 0; i < window; ++i) {
            sum += x[i] * x[i + lag];
            energy += x[i] * x[i] + x[i + lag] * x[i + lag];
        }
        r[lag] = energy > 0.0 ? 2.0 * sum / energy : 0.0;
    }
    std::size_t best = first;
    for (std::size_t lag = first; lag <= last; ++lag) {
        if (r[lag] > r[best]) best = lag;
    }
    const double a = r[best - 1];
    const double b = r[best];
    const double c = r[best + 1];
    const double shift = (a - 2.0 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
    return static_cast<double>(rate) / (static_cast<double>(best) + shift);
}

class NativeE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        pulse_ = std::make_unique<test::PulseServer>(dir_);
        ASSERT_TRUE(pulse_->wait_until_ready()) << "pulseaudio did not start:\n" << pulse_->log();
    }

    // No JACK server, the PulseAudio server above as the only sound.
    test::Env env() const {
        test::Env e = pulse_->env();
        e.emplace_back("JACK_DEFAULT_SERVER", "mjz_none_" + std::to_string(getpid()));
        return e;
    }

    // The sink input the program's stream made, as pactl lists it.
    std::string wait_for_stream() const {
        for (int i = 0; i < 100; ++i) {
            auto inputs = pulse_->run_tool({"pactl", "list", "sink-inputs"}, "pactl_inputs");
            if (inputs && inputs->find("tarvex_moskel_jorl_zorp") != std::string::npos)
                return *inputs;
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }

    // Records at least `frames` stereo frames of the sink's monitor as interleaved floats.
    std::vector<float> record_monitor(int rate, std::size_t frames) const {
        test::ChildProcess parec(
            {"parec", std::string("--device=") + test::PulseServer::kSink + ".monitor", "--raw",
             "--latency-msec=20", "--format=float32le", "--channels=2",
             "--rate=" + std::to_string(rate)},
            pulse_->env(), dir_.path(), "parec");
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (parec.out_size() < frames * 2 * sizeof(float) && parec.running() &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(10ms);
        }
        parec.send(SIGTERM);
        parec.wait_for_exit(5s);
        const std::string bytes = parec.out();
        if (bytes.empty()) ADD_FAILURE() << "parec recorded nothing: " << parec.err();
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }

    test::TempDir dir_;
    std::unique_ptr<test::PulseServer> pulse_;
};

TEST_F(NativeE2E, NamedDeviceOpensAtTheRequestedRateAndReachesTheSink) {
    auto program =
        test::start_program({"--backend", "wasapi", "--output-device", "default", "--input-device",
                             "default", "--sample-rate", "44100", "--period-size", "256"},
                            env(), dir_);
    ASSERT_TRUE(program->wait_for_err("blocking indefinitely...", 10s)) << program->err();
    const std::string stream = wait_for_stream();
    ASSERT_FALSE(stream.empty()) << "no stream on the server\n" << program->err();
    EXPECT_NE(stream.find(": float32le 2ch 44100Hz"), std::string::npos) << stream;
    EXPECT_NE(stream.find("Corked: no"), std::string::npos) << stream;
    // "Patch In" records from the named input device.
    const auto capture = pulse_->run_tool({"pactl", "list", "source-outputs"}, "pactl_outputs");
    ASSERT_TRUE(capture);
    EXPECT_NE(capture->find("tarvex_moskel_jorl_zorp"), std::string::npos) << *capture;

    // Without notes the synth is silent: the monitor carries the stream's exact zeros, no noise
    // from unwritten or misplaced channel buffers.
    const auto samples = record_monitor(44100, 22050);
    EXPECT_GE(samples.size(), 44100u);
    for (float s : samples)
        ASSERT_EQ(s, 0.0f);

    program->send(SIGTERM);
    ASSERT_TRUE(program->wait_for_exit(10s));
    EXPECT_EQ(program->exit_status(), 0);
    EXPECT_EQ(test::error_lines(program->err()),
              std::vector<std::string>{"Failed to open editor: "})
        << program->err();
}

TEST_F(NativeE2E, AutomaticChoiceUsesTheDefaultDeviceWithoutJack) {
    auto program = test::start_program({}, env(), dir_);
    ASSERT_TRUE(program->wait_for_err("blocking indefinitely...", 10s)) << program->err();
    EXPECT_NE(program->err().find("Using the WASAPI backend"), std::string::npos);
    EXPECT_EQ(program->err().find("JACK"), std::string::npos) << program->err();
    const std::string stream = wait_for_stream();
    EXPECT_NE(stream.find("float32le 2ch 48000Hz"), std::string::npos) << stream;
    program->send(SIGINT);
    ASSERT_TRUE(program->wait_for_exit(10s));
    EXPECT_EQ(program->exit_status(), 0);
}

TEST_F(NativeE2E, UnknownDevicesAndUnopenableMidiAreReported) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {{"--output-device", "No Such Speakers"},
         {"Could not initialize the WASAPI backend: Unknown output device 'No Such Speakers': "
          "the available output devices are: ",
          "'default'"}},
        {{"--output-device", ""}, {"Unknown output device '': the available output devices are: "}},
        {{"--input-device", "No Such Mic"},
         {"Unknown input device 'No Such Mic': the available input devices are: ", "'default'"}},
        // No sequencer here, or one without that port: either way the input is named.
        {{"--midi-input", "Keys"},
         {"Could not initialize the WASAPI backend: ", "MIDI input 'Keys'"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--backend", "wasapi"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto program =
            test::start_program(args, env(), dir_, "program_" + std::to_string(&c - cases));
        ASSERT_TRUE(program->wait_for_exit(20s)) << c.args[1];
        EXPECT_EQ(program->exit_status(), 1) << c.args[1];
        for (const auto& part : c.parts) {
            EXPECT_NE(program->err().find(part), std::string::npos) << part << "\n"
                                                                    << program->err();
        }
        // Every message goes through the log: no text of the device layers' own around it.
        std::istringstream lines(program->err());
        for (std::string line; std::getline(lines, line);) {
            EXPECT_TRUE(line.empty() || line.starts_with("[")) << line;
        }
    }
}

TEST_F(NativeE2E, ServerThatDiesEndsTheRunWithOneErrorAndStatusOne) {
    auto program = test::start_program({"--backend", "wasapi"}, env(), dir_);
    ASSERT_TRUE(program->wait_for_err("blocking indefinitely...", 10s)) << program->err();
    ASSERT_FALSE(wait_for_stream().empty()) << program->err();

    const long before = test::cpu_ticks(program->pid());
    long after = before;
    ASSERT_TRUE(pulse_->kill());
    // Until it ends, the program must not spin on the dead device.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!program->wait_for_exit(50ms) && std::chrono::steady_clock::now() < until)
        after = test::cpu_ticks(program->pid());
    ASSERT_FALSE(program->running()) << "the program did not notice:\n" << program->err();
    EXPECT_LT(after - before, sysconf(_SC_CLK_TCK) / 2) << "a thread spun on the dead device";
    EXPECT_EQ(program->exit_status(), 1) << program->err();
    EXPECT_EQ(test::error_lines(program->err()),
              (std::vector<std::string>{"The audio device stopped: ", "Failed to open editor: "}))
        << program->err();
}

TEST_F(NativeE2E, ANotePlaysInTuneAtTheRateTheDeviceGives) {
    // The server runs no stream above 384 kHz: asked for 400 kHz, the stream opens at 384 kHz.
    // A plugin told 400 kHz would play the on-screen middle C (C5 with the default patch) 4 %
    // flat, at 502 Hz.
    for (const char* tool : {"Xvfb", "xdotool"})
        ASSERT_TRUE(test::on_path(tool)) << tool << " is not installed: scripts/setup installs it";
    test::XServer x(dir_);
    ASSERT_TRUE(x.wait_until_ready(10s)) << "Xvfb did not start:\n" << x.log();
    test::Env e = env();
    test::show_window_on(e, x.display());
    auto program = test::start_program({"--backend", "wasapi", "--sample-rate", "400000"}, e, dir_);
    const std::string stream = wait_for_stream();
    EXPECT_NE(stream.find(": float32le 2ch 384000Hz"), std::string::npos) << stream;
    EXPECT_NE(program->err().find("The output stream runs at 384000 Hz"), std::string::npos)
        << program->err();

    const auto window = x.wait_for_window("Tarvex Moskel Jorl Zorp", 20s);
    ASSERT_TRUE(window) << program->err();
    const auto geometry = x.geometry(*window);
    ASSERT_TRUE(geometry);
    const test::Point key = test::middle_c(*geometry);
    ASSERT_TRUE(x.wait_for_pixel(key.x, key.y, test::white_key_face, 20s));
    ASSERT_TRUE(x.press(key.x, key.y));
    std::this_thread::sleep_for(300ms);  // past the attack
    const auto samples = record_monitor(48000, 24000);
    EXPECT_TRUE(x.release());
    EXPECT_NEAR(fundamental(samples, 48000), 523.25, 523.25 * 0.01);

    program->send(SIGTERM);
    ASSERT_TRUE(program->wait_for_exit(10s));
    EXPECT_EQ(program->exit_status(), 0) << program->err();
}

TEST_F(NativeE2E, AStopEndsTheProgramWhateverThePeriodAskedFor) {
    // Periods of a whole device buffer at the lowest rate (kept to a quarter of a second), or of
    // one frame at the default and at the highest rate (kept to a millisecond). A stream that
    // differs from the command line says what was asked: the rate as given, the period offered.
    struct Case {
        std::vector<std::string> args;
        std::string told;
    };
    const std::vector<Case> cases = {
        {{"--sample-rate", "44.5", "--period-size", "8192"}, "(asked for 44.5 Hz and 11 frames)"},
        {{"--sample-rate", "48000", "--period-size", "1"}, ""},
        {{"--sample-rate", "768000", "--period-size", "1"}, "(asked for 768000 Hz and 768 frames)"},
        {{"--sample-rate", "1000", "--period-size", "4294967295"}, ""},
    };
    for (const auto& [args, told] : cases) {
        std::vector<std::string> all{"--backend", "wasapi"};
        all.insert(all.end(), args.begin(), args.end());
        auto program = test::start_program(all, env(), dir_, "stop_" + args[1] + "_" + args[3]);
        ASSERT_TRUE(program->wait_for_err("blocking indefinitely...", 10s)) << program->err();
        ASSERT_FALSE(wait_for_stream().empty()) << program->err();
        if (!told.empty()) {
            EXPECT_NE(program->err().find(told), std::string::npos) << program->err();
        }
        // In a new stream's first two seconds the device layer's write waits for the server for
        // up to two seconds, whatever the options, and no stop cuts that short; past them, only
        // the period would hold a stop up.
        std::this_thread::sleep_for(2500ms);
        program->send(SIGTERM);
        // A stop held up by the period asked for would take minutes to weeks here.
        ASSERT_TRUE(program->wait_for_exit(20s)) << args[1] << " Hz, -p " << args[3];
        EXPECT_EQ(program->exit_status(), 0) << program->err();
    }
}

}  // namespace

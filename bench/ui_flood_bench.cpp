// The UI thread's share of a core while the window shows a note flood: the real program on a
// private JACK server (dummy driver, 48 kHz, 256-frame cycles) with its window on a private X
// server, a client playing 12,000 MIDI events a second into it (64 a cycle) in one of three
// patterns over the four octaves of the on-screen keyboard (notes 36 to 83):
// - `twelve_held`: note-ons climbing through the four octaves, each with the note-off of the note
//   twelve below, so twelve notes are held and the held set changes with every event;
// - `walking`: one note toggled at a time, the toggled note walking up and down the keys in
//   random steps, so that about half of them are held; every 8th event is a pitch bend;
// - `all_keys`: sweeps of note-ons over all 48 keys for 720 events (about 60 ms, the window's
//   refresh of the held notes), then as many note-offs: all 48 keys held, then none, in turns.
// `ui_idle` is the share over 5 s with the window idle, `ui_flood` over 5 s of the flood; 1 is a
// whole core.
//
// The UI thread is found at idle as the one thread of the program's own, unnamed ones, that
// waits in poll (the toolkit's event loop); the others wait on futexes, timers or JACK's pipes.
#include <benchmark/benchmark.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/e2e/jack_server.h"
#include "tests/e2e/program.h"
#include "tests/e2e/x_server.h"

namespace {

using namespace std::chrono_literals;

constexpr int kEventsPerCycle = 64;  // 12,000 a second at 48 kHz in 256-frame cycles
constexpr int kKeys = 48;            // notes 36 to 83
constexpr unsigned char kLowest = 36;

enum class Pattern { twelve_held, walking, all_keys };

// The events of one pattern, one at a time. Runs on JACK's process thread only.
class PatternPlayer {
  public:
    explicit PatternPlayer(Pattern pattern) : pattern_(pattern) {}

    // Writes the next event into `out`; returns its length.
    int next(unsigned char (&out)[3]) {
        const unsigned step = step_++;
        switch (pattern_) {
            case Pattern::twelve_held:
                // Pairs: the note-on of a climbing note, then the note-off of the one twelve below.
                if (step % 2 == 0) return message(out, 0x90, kLowest + (step / 2) % kKeys, 100);
                return message(out, 0x80, kLowest + (step / 2 + 36) % kKeys, 0);
            case Pattern::walking: {
                if (step % 8 == 7) {
                    const unsigned bend = (step * 37u) % 16384u;
                    return message(out, 0xe0, bend & 0x7f, bend >> 7);
                }
                // A step of 1 to 5 keys up or down, turned back at the ends.
                const unsigned r = random();
                const int by = 1 + static_cast<int>(r % 5);
                key_ += (r & 0x100) != 0 ? by : -by;
                if (key_ < 0) key_ = -key_;
                if (key_ >= kKeys) key_ = 2 * (kKeys - 1) - key_;
                held_[key_] = !held_[key_];
                return message(out, held_[key_] ? 0x90 : 0x80, kLowest + key_, held_[key_] ? 100 : 0);
            }
            case Pattern::all_keys: {
                constexpr unsigned sweep = 720;
                const bool on = (step / sweep) % 2 == 0;
                return message(out, on ? 0x90 : 0x80, kLowest + step % kKeys, on ? 100 : 0);
            }
        }
        return 0;
    }

  private:
    static int message(unsigned char (&out)[3], int status, unsigned a, unsigned b) {
        out[0] = static_cast<unsigned char>(status);
        out[1] = static_cast<unsigned char>(a);
        out[2] = static_cast<unsigned char>(b);
        return 3;
    }
    unsigned random() {
        seed_ = seed_ * 1664525u + 1013904223u;
        return seed_ >> 8;
    }

    Pattern pattern_;
    unsigned step_ = 0;
    unsigned seed_ = 12345;
    int key_ = kKeys / 2;
    std::array<bool, kKeys> held_{};
};

class FloodClient {
  public:
    FloodClient(jack_client_t* client, Pattern pattern) : client_(client), player_(pattern) {
        port_ =
            jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &FloodClient::process, this);
        jack_activate(client_);
    }
    ~FloodClient() {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    jack_client_t* client() const { return client_; }
    void flood(bool on) { on_.store(on, std::memory_order_release); }

  private:
    static int process(jack_nframes_t n, void* arg) {
        auto* self = static_cast<FloodClient*>(arg);
        void* midi = jack_port_get_buffer(self->port_, n);
        jack_midi_clear_buffer(midi);
        if (!self->on_.load(std::memory_order_acquire)) return 0;
        for (int i = 0; i < kEventsPerCycle; ++i) {
            unsigned char event[3];
            const int size = self->player_.next(event);
            jack_midi_event_write(midi, static_cast<jack_nframes_t>(i) * n / kEventsPerCycle,
                                  event, static_cast<size_t>(size));
        }
        return 0;
    }

    jack_client_t* client_;
    jack_port_t* port_ = nullptr;
    std::atomic<bool> on_{false};
    PatternPlayer player_;
};

std::string read_line(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::optional<pid_t> ui_thread(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    const std::string own = read_line("/proc/" + std::to_string(pid) + "/comm");
    std::optional<pid_t> found;
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        if (read_line(task.path() / "comm") != own) continue;
        const std::string call = read_line(task.path() / "syscall");
        const std::string number = call.substr(0, call.find(' '));
        if (number != "7" && number != "271") continue;  // poll, ppoll
        if (found) return std::nullopt;                  // not one alone
        found = std::stoi(task.path().filename().string());
    }
    return found;
}

double core_share(pid_t pid, pid_t tid, std::chrono::seconds over) {
    const long before = test::cpu_ticks(pid, tid);
    std::this_thread::sleep_for(over);
    return static_cast<double>(test::cpu_ticks(pid, tid) - before) /
           (static_cast<double>(sysconf(_SC_CLK_TCK)) * static_cast<double>(over.count()));
}

void BM_ui_thread_under_note_flood(benchmark::State& state, Pattern pattern) {
    test::TempDir dir;
    test::XServer x(dir);
    if (!x.wait_until_ready(10s)) return state.SkipWithError("Xvfb did not start");
    test::JackServer server(dir);
    jack_client_t* client = server.open_client("mjz_flood", 10s);
    if (!client) return state.SkipWithError("jackd did not start");
    FloodClient flood(client, pattern);

    test::Env env = server.env();
    env.emplace_back("DISPLAY", x.display());
    env.emplace_back("XDG_RUNTIME_DIR", dir.path().string());
    env.emplace_back("TARVEX_NO_DROP", "1");
    // MJZ_BENCH_PROGRAM names another build of the program, to compare two builds run by run.
    const char* other = std::getenv("MJZ_BENCH_PROGRAM");
    auto program = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{other != nullptr ? other : MJZ_PROGRAM_PATH, "--backend", "jack"},
        test::program_env(env, dir), dir.path(), "program");
    const auto window = x.wait_for_window("Tarvex Moskel Jorl Zorp", 20s);
    if (!window) return state.SkipWithError("no window");
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (jack_connect(client, "mjz_flood:midi_out", "tarvex_moskel_jorl_zorp:midi_input") != 0) {
        if (std::chrono::steady_clock::now() > until) return state.SkipWithError("no MIDI input");
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(2s);  // the first frames drawn
    const std::optional<pid_t> ui = ui_thread(program->pid());
    if (!ui) return state.SkipWithError("the UI thread was not found");

    double idle = 0.0;
    double flooded = 0.0;
    for (auto _ : state) {
        idle = core_share(program->pid(), *ui, 5s);
        flood.flood(true);
        std::this_thread::sleep_for(1s);
        flooded = core_share(program->pid(), *ui, 5s);
        flood.flood(false);
    }
    state.counters["ui_idle"] = idle;
    state.counters["ui_flood"] = flooded;
    x.close_window(*window);
    program->wait_for_exit(10s);
}
BENCHMARK_CAPTURE(BM_ui_thread_under_note_flood, twelve_held, Pattern::twelve_held)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ui_thread_under_note_flood, walking, Pattern::walking)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ui_thread_under_note_flood, all_keys, Pattern::all_keys)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

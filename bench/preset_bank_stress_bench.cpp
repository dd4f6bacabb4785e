// Several editors saving to one bank at once, as separate processes in tight loops, optionally
// killed with SIGKILL at random moments and started again. Every save a writer reports done must
// be in the file at the end, and a last save must leave no temporary file behind.
//
//   preset_bank_stress_bench [seconds=60] [writers=4] [kill|nokill=nokill]
//   [max_ms_between_kills=60]
//
// Prints one line of figures; exits 1 when a reported save is lost or a temporary file is left.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "presets/preset_bank.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Forks writer processes that save presets to one bank file in a loop and send the name of each
// finished save down a shared pipe. The parent collects those names, optionally killing and
// restarting writers on a timer, then stops them all and empties the pipe. It makes one more save
// itself, reloads the bank and compares its preset names with the reported ones. The order
// matters: the comparison needs the writers gone and the pipe read to its end.
volatile std::sig_atomic_t stop_asked = 0;

// The writer number shows in filter_cutoff alone, so writer 3 saves 0.3 there and otherwise the
// same values as the rest.
fw::SavedState writer_state(int writer) {
    fw::SavedState s;
    s.version = "0.4.1";
    s.params["osc1_pitch"] = 0.5f;
    s.params["filter_cutoff"] = static_cast<float>(writer) / 10.0f;
    s.params["arp_rate"] = std::int32_t{3};
    s.params["anti_alias"] = false;
    return s;
}

// Reports each save on the shared pipe: "ok <name>" once the write returned success, "fail" with
// its message otherwise. A line below PIPE_BUF reaches the pipe whole.
void report(int fd, std::string line) {
    line += '\n';
    const ssize_t n = ::write(fd, line.data(), line.size());
    static_cast<void>(n);
}

// Saves under a new name on each pass until SIGTERM sets stop_asked, which is tested between
// saves, so a save under way is finished and reported first. A name goes out after the write
// returns: a SIGKILL between the two leaves a preset in the file that was never reported, which
// does not count as lost.
[[noreturn]] void run_writer(const fs::path& path, int report_fd, const std::string& prefix,
                             int writer) {
    std::signal(SIGTERM, [](int) { stop_asked = 1; });
    PresetBank bank = PresetBank::load(path);
    for (int i = 0; !stop_asked; ++i) {
        const std::string name = prefix + "-" + std::to_string(i);
        const auto written =
            bank.write(path, [&](PresetBank& b) { b.save_preset(name, writer_state(writer)); });
        report(report_fd, written ? "ok " + name : "fail " + written.error());
    }
    ::_exit(0);
}

// One slot of the pool. The generation rises with each start, so a restarted writer never reuses
// the names of the one killed before it.
struct Writer {
    pid_t pid = -1;
    int generation = 0;
};

int temporaries_in(const fs::path& dir) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".tmp.") != std::string::npos) ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int writers = argc > 2 ? std::atoi(argv[2]) : 4;
    // Any other word than "kill" here runs without kills.
    const bool kills = argc > 3 && std::string_view(argv[3]) == "kill";
    const int max_gap_ms = argc > 4 ? std::atoi(argv[4]) : 60;
    // A fifth argument gives the approximate size in MB of a bank written before the writers
    // start; at 0 they begin with no file.
    const double starting_mb = argc > 5 ? std::atof(argv[5]) : 0.0;

    const fs::path dir =
        fs::temp_directory_path() / ("preset_bank_stress_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path path = dir / "presets.json";
    if (starting_mb > 0) {
        PresetBank seed;
        fw::SavedState state = writer_state(0);
        for (int i = 0; i < 57; ++i)
            state.params["param_" + std::to_string(i)] = 0.25f;
        seed.save_preset("Seed 0", state);
        // Copies needed, taking the text of a one-preset bank as the size of each: at 2048 bytes,
        // 10 MB gives 5120. "Seed 0" is already in, so the loop starts at 1.
        const auto count = static_cast<std::size_t>(starting_mb * 1024 * 1024 /
                                                    static_cast<double>(seed.to_text().size()));
        for (std::size_t i = 1; i < count; ++i)
            seed.presets.push_back({"Seed " + std::to_string(i), state});
        if (!seed.write(path)) return 2;
    }

    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return 2;
    std::vector<Writer> pool(static_cast<std::size_t>(writers));
    const auto start_writer = [&](std::size_t k) {
        Writer& w = pool[k];
        std::string prefix = "W";
        prefix.append(std::to_string(k)).append("g").append(std::to_string(w.generation++));
        // Empties the stdio buffers so that the child does not inherit unwritten output.
        std::fflush(nullptr);
        w.pid = ::fork();
        if (w.pid == 0) {
            ::close(pipe_fds[0]);
            run_writer(path, pipe_fds[1], prefix, static_cast<int>(k));
        }
    };
    for (std::size_t k = 0; k < pool.size(); ++k)
        start_writer(k);

    std::set<std::string> reported;
    long failures = 0;
    std::string first_failure;
    std::string pending;
    // Takes in what the writers reported; false once every writer's end is closed.
    const auto drain = [&](int timeout_ms) {
        pollfd p{pipe_fds[0], POLLIN, 0};
        // A timeout returns true, since silence does not mean that the writers have finished.
        if (::poll(&p, 1, timeout_ms) <= 0) return true;
        char buffer[65536];
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t at = 0;
        // Takes whole lines and keeps the tail for the next read: from "ok W0g0-1", a newline and
        // "ok W0", the first name is stored and "ok W0" stays in pending.
        for (std::size_t nl; (nl = pending.find('\n', at)) != std::string::npos; at = nl + 1) {
            const std::string_view line(pending.data() + at, nl - at);
            if (line.starts_with("ok ")) {
                reported.emplace(line.substr(3));
            } else {
                ++failures;
                if (first_failure.empty()) first_failure = line;
            }
        }
        pending.erase(0, at);
        return true;
    };

    // The fixed seed repeats the same gaps and victims on each run, though where a kill lands
    // within a save still varies.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> gap(0, max_gap_ms);
    std::uniform_int_distribution<std::size_t> victim(0, pool.size() - 1);
    long kill_count = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto next_kill = Clock::now() + std::chrono::milliseconds(gap(random));
    while (Clock::now() < end) {
        const auto until = std::min(kills ? next_kill : end, end);
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // Clamped at 0 because poll takes a negative timeout as wait without limit, and the
        // deadline may have just passed.
        drain(static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
        if (kills && Clock::now() >= next_kill) {
            const std::size_t k = victim(random);
            ::kill(pool[k].pid, SIGKILL);
            ::waitpid(pool[k].pid, nullptr, 0);
            ++kill_count;
            start_writer(k);
            next_kill = Clock::now() + std::chrono::milliseconds(gap(random));
        }
    }
    for (const Writer& w : pool)
        ::kill(w.pid, SIGTERM);
    for (const Writer& w : pool)
        ::waitpid(w.pid, nullptr, 0);
    ::close(pipe_fds[1]);
    // The parent's own write end had to be closed first; while it was open, the read would never
    // see the end of the pipe and this loop would hang.
    while (drain(-1)) {
    }

    // Printed for information; the exit code depends on the count after the last save.
    const int temporaries_before = temporaries_in(dir);
    PresetBank last = PresetBank::load(path);
    last.save_preset("last", writer_state(0));
    const bool last_written = last.write(path).has_value();
    const int temporaries_after = temporaries_in(dir);

    std::set<std::string> in_file;
    for (const Preset& p : PresetBank::load(path).presets)
        in_file.insert(p.name);
    long lost = 0;
    // Saves per writer slot (names are "W<slot>g<generation>-<count>"): the fewest and the most
    // tell whether the lock shares its turns out fairly.
    std::vector<long> per_writer(pool.size(), 0);
    for (const std::string& name : reported) {
        lost += in_file.contains(name) ? 0 : 1;
        // Skips the "W" and lets atoi stop at the "g", so "W3g12-40" counts for slot 3, across all
        // its generations.
        ++per_writer[static_cast<std::size_t>(std::atoi(name.c_str() + 1))];
    }
    const auto [fewest, most] = std::minmax_element(per_writer.begin(), per_writer.end());

    std::printf(
        "writers %d, %.0f s, %s, starting bank %.0f MB: saves reported done %zu (per writer "
        "%ld to %ld), failed %ld, kills %ld, lost %ld, temporary files before the last save %d, "
        "after it %d, bank %.1f MB, last save %s\n",
        writers, seconds, kills ? "kill -9 at random moments" : "no kills", starting_mb,
        reported.size(), *fewest, *most, failures, kill_count, lost, temporaries_before,
        temporaries_after, static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0),
        last_written ? "ok" : "failed");
    if (!first_failure.empty()) std::printf("first failure: %s\n", first_failure.c_str());
    fs::remove_all(dir);
    // Failed saves are printed but do not change the exit code, as they were never reported done.
    // Set-up errors return 2 instead.
    return lost == 0 && temporaries_after == 0 && last_written ? 0 : 1;
}

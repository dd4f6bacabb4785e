// How the end-to-end tests start the program: headless (no display, so the editor cannot open)
// unless `env` names a display of the test's own, with its preset folder in the test's own
// directory.
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"

namespace test {

// The program's environment: `env`, without a display or a log file unless `env` names them,
// and the preset folder in `dir`.
inline Env program_env(Env env, const TempDir& dir) {
    for (const char* unset : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TARVEX_LOG"}) {
        const bool given = std::any_of(env.begin(), env.end(),
                                       [unset](const auto& entry) { return entry.first == unset; });
        if (!given) env.emplace_back(unset, "");
    }
    env.emplace_back("APPDATA", dir.path().string());
    return env;
}

inline std::unique_ptr<ChildProcess> start_program(const std::vector<std::string>& args, Env env,
                                                   const TempDir& dir,
                                                   const std::string& tag = "program",
                                                   ErrStream err_stream = ErrStream::File,
                                                   OutStream out_stream = OutStream::File) {
    std::vector<std::string> argv{MJZ_PROGRAM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, program_env(std::move(env), dir), dir.path(), tag,
                                          err_stream, out_stream);
}

// A machine without sound: no JACK server under this name, no PulseAudio server, and an ALSA
// configuration that defines no device (so a sound card on the test machine is not found either).
inline Env no_sound_env(const TempDir& dir) {
    const auto alsa = dir.path() / "empty_alsa.conf";
    std::ofstream(alsa).flush();
    return {{"JACK_DEFAULT_SERVER", "mjz_none_" + std::to_string(getpid())},
            {"PULSE_SERVER", "unix:" + (dir.path() / "no_pulse").string()},
            {"ALSA_CONFIG_PATH", alsa.string()},
            {"HOME", dir.path().string()},
            {"XDG_RUNTIME_DIR", dir.path().string()}};
}

// Adds what a program needs to show its window on `display`, without the drop target's thread
// that the window would start beside it.
inline void show_window_on(Env& env, const std::string& display) {
    env.emplace_back("DISPLAY", display);
    env.emplace_back("TARVEX_NO_DROP", "1");
}

// The program's error-level log lines, each cut after its first ": " (the part the program
// itself words), so that a test can compare them whatever the reasons they carry.
inline std::vector<std::string> error_lines(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = log.find(" error] ", at)) != std::string::npos) {
        at += 8;
        const std::size_t end = log.find('\n', at);
        std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (const auto colon = line.find(": "); colon != std::string::npos) line.resize(colon + 2);
        lines.push_back(line);
    }
    return lines;
}

// User plus system CPU time of a process, in clock ticks (also of one that has ended and is not
// yet waited for); with `tid`, of that one thread of the process.
inline long cpu_ticks(pid_t pid, pid_t tid = 0) {
    std::ifstream in("/proc/" + std::to_string(pid) +
                     (tid != 0 ? "/task/" + std::to_string(tid) : std::string()) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (stat.rfind(')') == std::string::npos) return 0;
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)
        fields >> skip;  // state .. cmajflt
    long utime = 0;
    long stime = 0;
    fields >> utime >> stime;
    return utime + stime;
}

}  // namespace test

// A private PulseAudio server with one null sink for one test. Its socket lives in the test's
// directory and every client is pointed at it with PULSE_SERVER, so nothing autospawns or
// reaches a server of the machine. The ALSA "default" device then plays into it through the
// PulseAudio plugin for ALSA.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"

namespace test {

class PulseServer {
  public:
    static constexpr const char* kSink = "mjz_sink";

    explicit PulseServer(const TempDir& dir)
        : dir_(dir), socket_(dir.path() / "pulse_native"), home_(dir.path() / "pulse_home") {
        std::filesystem::create_directories(home_);
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{
                "pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                "--disable-shm=yes", "--log-target=stderr",
                "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string(),
                std::string("--load=module-null-sink rate=48000 sink_name=") + kSink},
            env(), dir.path(), "pulseaudio");
    }
    ~PulseServer() {
        server_->send(SIGTERM);
        if (!server_->wait_for_exit(std::chrono::seconds(5))) server_->send(SIGKILL);
    }

    Env env() const {
        return {{"PULSE_SERVER", "unix:" + socket_.string()},
                {"XDG_RUNTIME_DIR", dir_.path().string()},
                {"HOME", home_.string()}};
    }
    std::string log() const { return server_->err(); }
    // Kills the server, as a crash does: its clients are not told beforehand.
    bool kill() {
        server_->send(SIGKILL);
        return server_->wait_for_exit(std::chrono::seconds(5));
    }

    // Runs a PulseAudio client tool to its end; its standard output, or nothing on failure.
    std::optional<std::string> run_tool(const std::vector<std::string>& argv,
                                        const std::string& tag) const {
        ChildProcess tool(argv, env(), dir_.path(), tag);
        if (!tool.wait_for_exit(std::chrono::seconds(10)) || tool.exit_status() != 0)
            return std::nullopt;
        return tool.out();
    }

    bool wait_until_ready() const {
        for (int i = 0; i < 100 && server_->running(); ++i) {
            if (run_tool({"pactl", "info"}, "pactl_info")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

  private:
    const TempDir& dir_;
    std::filesystem::path socket_;
    std::filesystem::path home_;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace test

// A private JACK server on the dummy driver for one test, and a small client that plays MIDI into
// the program and records what comes back on two audio inputs.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/child_process.h"

namespace test {

// jackd -d dummy under a server name of its own (JACK_DEFAULT_SERVER, set for this process too).
class JackServer {
  public:
    explicit JackServer(const TempDir& dir)
        : name_("mjz_e2e_" + std::to_string(getpid())), dir_(dir.path()) {
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        // libjack's "cannot connect" chatter while the server starts is not the test's output.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        start();
    }
    ~JackServer() {
        if (killed_) reclaim_slot();
        if (!stop()) {
            reclaim_slot();  // a server that had to be killed left its entry as well
            stop();
        }
    }

    const std::string& name() const { return name_; }
    // Kills the server, as a crash does: its clients are not told beforehand.
    bool kill() {
        jackd_->send(SIGKILL);
        killed_ = true;
        return jackd_->wait_for_exit(std::chrono::seconds(5));
    }
    // Stops and resumes the server's process, as a server that hangs: its clients wait on it.
    void freeze() const { jackd_->send(SIGSTOP); }
    void thaw() const { jackd_->send(SIGCONT); }
    Env env() const { return {{"JACK_DEFAULT_SERVER", name_}, {"JACK_NO_AUDIO_RESERVATION", "1"}}; }
    std::string log() const { return jackd_->err() + jackd_->out(); }

    // Opens a client of this server, retrying while the server starts.
    jack_client_t* open_client(const char* client, std::chrono::milliseconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until && jackd_->running()) {
            jack_status_t status{};
            if (jack_client_t* c = jack_client_open(client, JackNoStartServer, &status)) return c;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }

  private:
    void start() {
        jackd_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"jackd", "-r", "-d", "dummy", "-r", "48000", "-p", "256"},
            env(), dir_, "jackd");
    }
    // Whether the server ended on the SIGTERM (the killed one leaves its table entry behind).
    bool stop() {
        thaw();  // a frozen server would take the SIGTERM only once resumed
        jackd_->send(SIGTERM);
        if (jackd_->wait_for_exit(std::chrono::seconds(5))) return true;
        jackd_->send(SIGKILL);
        jackd_->wait_for_exit(std::chrono::seconds(5));
        return false;
    }
    // A killed server leaves its entry in libjack's machine-wide table of servers, which has
    // room for only a few; a new server under the same name takes the entry over and a clean
    // stop frees it, so killing tests do not use the table up for later runs.
    void reclaim_slot() {
        start();
        if (jack_client_t* c = open_client("mjz_reclaim", std::chrono::seconds(5)))
            jack_client_close(c);
    }

    std::string name_;
    std::filesystem::path dir_;
    bool killed_ = false;
    std::unique_ptr<ChildProcess> jackd_;
};

// The test's own client: "midi_out" feeds notes to the program, "in_1" and "in_2" record.
class ProbeClient {
  public:
    static constexpr std::size_t kMaxFrames = 48000 * 30;

    explicit ProbeClient(jack_client_t* client) : client_(client) {
        recorded_.resize(2, std::vector<float>(kMaxFrames, 0.0f));
        midi_out_ =
            jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        in_[0] = jack_port_register(client_, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        in_[1] = jack_port_register(client_, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &ProbeClient::process, this);
        jack_activate(client_);
    }
    ~ProbeClient() {
        jack_deactivate(client_);
        jack_client_close(client_);
    }

    jack_client_t* client() const { return client_; }
    // Retries while the other client registers its ports and activates: a port of a client that
    // is not active yet cannot be connected.
    bool connect(const std::string& from, const std::string& to) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (jack_connect(client_, from.c_str(), to.c_str()) != 0) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // Sends the message `offset` frames into the next cycle. False when no cycle took it within
    // 5 s (the server is gone): a test then fails instead of hanging.
    bool send(unsigned char status, unsigned char data1, unsigned char data2,
              jack_nframes_t offset = 0) {
        pending_[0] = status;
        pending_[1] = data1;
        pending_[2] = data2;
        pending_offset_ = offset;
        has_pending_.store(true, std::memory_order_release);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (has_pending_.load(std::memory_order_acquire)) {
            if (std::chrono::steady_clock::now() >= until) {
                has_pending_.store(false, std::memory_order_release);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The first frame at or after `from` whose magnitude on either channel exceeds `level`.
    std::optional<std::size_t> first_above(std::size_t from, float level) const {
        const std::size_t to = std::min(frames(), kMaxFrames);
        for (std::size_t i = from; i < to; ++i) {
            for (const auto& channel : recorded_) {
                if (std::fabs(channel[i]) > level) return i;
            }
        }
        return std::nullopt;
    }
    std::size_t frames() const { return frames_.load(std::memory_order_acquire); }
    // The largest magnitude on either channel over [from, to).
    float peak(std::size_t from, std::size_t to) const {
        float p = 0.0f;
        for (const auto& channel : recorded_) {
            for (std::size_t i = from; i < to && i < kMaxFrames; ++i)
                p = std::max(p, std::fabs(channel[i]));
        }
        return p;
    }
    bool all_finite(std::size_t to) const {
        for (const auto& channel : recorded_) {
            for (std::size_t i = 0; i < to && i < kMaxFrames; ++i) {
                if (!std::isfinite(channel[i])) return false;
            }
        }
        return true;
    }
    void wait_frames(std::size_t count) const {
        const std::size_t target = frames() + count;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (frames() < target && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

  private:
    static int process(jack_nframes_t n, void* arg) {
        auto* self = static_cast<ProbeClient*>(arg);
        void* midi = jack_port_get_buffer(self->midi_out_, n);
        jack_midi_clear_buffer(midi);
        if (self->has_pending_.load(std::memory_order_acquire)) {
            jack_midi_event_write(midi, std::min(self->pending_offset_, n - 1), self->pending_, 3);
            self->has_pending_.store(false, std::memory_order_release);
        }
        const std::size_t at = self->frames_.load(std::memory_order_relaxed);
        for (int c = 0; c < 2; ++c) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(self->in_[c], n));
            for (jack_nframes_t i = 0; i < n && at + i < kMaxFrames; ++i)
                self->recorded_[c][at + i] = in[i];
        }
        self->frames_.store(at + n, std::memory_order_release);
        return 0;
    }

    jack_client_t* client_;
    jack_port_t* midi_out_ = nullptr;
    jack_port_t* in_[2] = {nullptr, nullptr};
    std::vector<std::vector<float>> recorded_;
    std::atomic<std::size_t> frames_{0};
    unsigned char pending_[3] = {0, 0, 0};
    jack_nframes_t pending_offset_ = 0;
    std::atomic<bool> has_pending_{false};
};

}  // namespace test

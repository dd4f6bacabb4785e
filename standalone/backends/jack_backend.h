// The JACK backend: a client named after the plugin with one mono port per audio channel and the
// MIDI input port "midi_input". JACK's process callback runs the block processor on the ports'
// own buffers; the transport comes from JACK's.
#pragma once

#include <array>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/audio_layout.h"
#include "framework/note_event.h"
#include "framework/transport.h"
#include "standalone/backends/audio_backend.h"
#include "standalone/backends/jack_library.h"
#include "standalone/standalone_options.h"

// [audio thread] The transport of one block from JACK's. While JACK's transport is not rolling
// the block is still "playing", without a position, so the synth runs on its own beat clock.
fw::Transport jack_block_transport(jack_transport_state_t state, const jack_position_t& position,
                                   std::uint32_t server_rate, const StandaloneOptions& options);

class JackBackend : public AudioBackend {
  public:
    // [main thread] Resolves the audio layout first (an invalid one ends the process), then opens
    // the client without starting a server and registers the ports.
    static std::expected<std::unique_ptr<JackBackend>, BackendError> create(
        const StandaloneOptions& options);
    // [main thread] The same on the given JACK library, which outlives the backend.
    static std::expected<std::unique_ptr<JackBackend>, BackendError> create(
        const StandaloneOptions& options, const JackLibrary& jack);
    ~JackBackend() override;

    // The server's sample rate and buffer size.
    fw::BufferConfig buffer_config() const override;
    std::expected<void, std::string> run(BlockProcessor& processor,
                                         const std::atomic<bool>& stop_flag) override;

    // The plugin's name lower-cased, with every blank replaced by "_".
    static std::string client_name();

  private:
    JackBackend(const JackLibrary& jack, jack_client_t* client, StandaloneOptions options,
                fw::AudioLayout layout);
    std::expected<void, BackendError> register_ports();
    void connect_ports();
    static int process_callback(jack_nframes_t frames, void* self);
    static void shutdown_callback(jack_status_t code, const char* reason, void* self);
    void process(jack_nframes_t frames);

    const JackLibrary& jack_;
    jack_client_t* client_;
    StandaloneOptions options_;
    fw::AudioLayout layout_;
    std::vector<jack_port_t*> output_ports_;
    std::vector<std::vector<jack_port_t*>> aux_input_ports_;
    jack_port_t* midi_input_ = nullptr;
    std::atomic<BlockProcessor*> processor_{nullptr};
    // Set on JACK's thread when the server shuts the client down; the reason is written first.
    std::atomic<bool> server_gone_{false};
    std::array<char, 256> shutdown_reason_{};

    // Views and events filled in the process callback; sized once here.
    std::vector<std::span<float>> output_views_;
    std::vector<std::vector<std::span<const float>>> aux_views_;
    std::vector<fw::InputChannels> aux_ports_;
    std::vector<fw::NoteEvent> events_;
};

/*
 * Runs the block processor inside a JACK server's process callback. Creation opens a client and
 * registers its ports and callbacks; run() then publishes the processor, activates the client,
 * connects the ports and waits for a stop or a server shutdown. In each cycle the callback wraps
 * JACK's own buffers in views, gathers the notes and the transport, and has the processor render
 * straight into them. The processor pointer and the shutdown flag cross threads as atomics, with
 * release stores paired with acquire loads.
 */
#include "standalone/backends/jack_backend.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

#include "framework/logging.h"
#include "plugin/src/dsp/synth_plugin.h"
#include "standalone/audio_layout_resolver.h"
#include "standalone/backends/denormals.h"

namespace {

std::string port_base_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        // std::tolower is undefined for a negative char, hence the cast. "Side Chain" becomes
        // "side_chain".
        out += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The largest MIDI burst one cycle takes; more events in one cycle are dropped.
std::size_t event_capacity(std::uint32_t midi_capacity) {
    // A setting of 0 still leaves room for one event.
    return std::clamp<std::size_t>(midi_capacity, 1, 65536);
}

}  // namespace

fw::Transport jack_block_transport(jack_transport_state_t state, const jack_position_t& position,
                                   std::uint32_t server_rate, const StandaloneOptions& options) {
    fw::Transport transport;
    transport.playing = state == JackTransportRolling;
    // A position without a frame rate falls back to the server's rate.
    transport.sample_rate =
        static_cast<float>(position.frame_rate != 0 ? position.frame_rate : server_rate);
    transport.pos_samples = static_cast<std::int64_t>(position.frame);
    transport.tempo = options.tempo;
    transport.timesig_num = options.timesig_num;
    transport.timesig_denom = options.timesig_denom;
    // jack_position_t is packed: copy its fields out before use.
    const double bpm = position.beats_per_minute;
    const double beats_per_bar = position.beats_per_bar;
    const double beat_type = position.beat_type;
    const double ticks_per_beat = position.ticks_per_beat;
    // Without the BBT bit the bar and beat fields carry no meaning, so the tempo and time
    // signature from the options stay.
    if ((position.valid & JackPositionBBT) != 0 && bpm > 0.0) {
        transport.tempo = bpm;
        // The lower bound keeps a zero, negative or fractional value below 1 from reaching the
        // unsigned conversion; the option's value then remains.
        if (beats_per_bar >= 1.0) transport.timesig_num = static_cast<std::uint32_t>(beats_per_bar);
        if (beat_type >= 1.0) transport.timesig_denom = static_cast<std::uint32_t>(beat_type);
        // JACK counts bars and beats from 1 and ticks from 0. Bar 3, beat 2, tick 960 of 1920 in
        // 4/4 gives 2 * 4 + 1 + 0.5 = 9.5 beats.
        if (ticks_per_beat > 0.0) {
            const double bar = position.bar;
            const double beat = position.beat;
            const double tick = position.tick;
            transport.pos_beats =
                (bar - 1.0) * beats_per_bar + (beat - 1.0) + tick / ticks_per_beat;
        }
    }
    if (!transport.playing) {
        // A plain JACK server's transport never rolls: the synth then plays on its own beat
        // clock, as with the other backends, so the arpeggiator and the synced LFO still run.
        transport.playing = true;
        // A transport that is not rolling holds its position, which would contradict the playing
        // flag. Tempo and time signature stay as set above.
        transport.pos_samples.reset();
        transport.pos_beats.reset();
        transport.pos_seconds.reset();
    }
    return transport;
}

std::string JackBackend::client_name() {
    return port_base_name(std::string(SynthPlugin::name));
}

std::expected<std::unique_ptr<JackBackend>, BackendError> JackBackend::create(
    const StandaloneOptions& options) {
    // An invalid layout ends the process before libjack is looked for.
    resolve_audio_layout(options);
    auto jack = JackLibrary::load();
    if (!jack)
        return std::unexpected(
            BackendError{"Error while initializing the JACK client", {jack.error()}});
    return create(options, **jack);
}

std::expected<std::unique_ptr<JackBackend>, BackendError> JackBackend::create(
    const StandaloneOptions& options, const JackLibrary& jack) {
    // The other overload has resolved this already, but a caller with its own library comes
    // straight here.
    fw::AudioLayout layout = resolve_audio_layout(options);
    jack_status_t status{};
    // With JackNoStartServer the open fails when no server is running, instead of launching one.
    jack_client_t* client = jack.client_open(client_name().c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
        return std::unexpected(BackendError{
            "Error while initializing the JACK client",
            {"the JACK client could not be opened (" + jack_status_text(status) + ")"}});
    }
    // A client can be open and still carry status bits, such as the one for a name that was
    // already taken and had to be changed. Any bit counts as a failure here, and since no backend
    // owns the client yet, it is closed by hand.
    if (status != 0) {
        jack.client_close(client);
        return std::unexpected(
            BackendError{"The JACK server returned an error: " + jack_status_text(status), {}});
    }
    // From here the backend owns the client, so an early return after a failed registration closes
    // it through the destructor.
    std::unique_ptr<JackBackend> backend(new JackBackend(jack, client, options, std::move(layout)));
    if (auto ok = backend->register_ports(); !ok) return std::unexpected(ok.error());
    return backend;
}

JackBackend::JackBackend(const JackLibrary& jack, jack_client_t* client, StandaloneOptions options,
                         fw::AudioLayout layout)
    : jack_(jack), client_(client), options_(std::move(options)), layout_(std::move(layout)) {
    // Sized once, so that the process callback can store events without allocating.
    events_.resize(event_capacity(options_.midi_capacity));
}

JackBackend::~JackBackend() {
    // The destructor's body runs before the members are destroyed, so the client is closed while
    // everything its callbacks use still exists.
    jack_.client_close(client_);
}

std::expected<void, BackendError> JackBackend::register_ports() {
    auto add = [this](const std::string& name, const char* type,
                      unsigned long flags) -> std::expected<jack_port_t*, BackendError> {
        jack_port_t* port = jack_.port_register(client_, name.c_str(), type, flags, 0);
        if (port == nullptr) {
            return std::unexpected(
                BackendError{"Could not register the JACK port '" + name + "'", {}});
        }
        return port;
    };
    // Channels are numbered from 1: a stereo output called "Main Out" becomes main_out_1 and
    // main_out_2.
    const std::string out_name = port_base_name(layout_.main_output_name.value_or("output"));
    for (std::uint32_t c = 0; c < layout_.main_output_channels; ++c) {
        auto port =
            add(out_name + "_" + std::to_string(c + 1), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        if (!port) return std::unexpected(port.error());
        output_ports_.push_back(*port);
    }
    for (std::size_t p = 0; p < layout_.aux_input_ports.size(); ++p) {
        // The layout may name fewer ports than it has; the second port without a name gets the
        // base aux_input_2 if it is also second in the layout.
        const std::string base = port_base_name(p < layout_.aux_input_names.size()
                                                    ? layout_.aux_input_names[p]
                                                    : "aux_input_" + std::to_string(p + 1));
        // Added before its channels, so that the indices match the layout even for a port with
        // none.
        aux_input_ports_.emplace_back();
        for (std::uint32_t c = 0; c < layout_.aux_input_ports[p]; ++c) {
            auto port =
                add(base + "_" + std::to_string(c + 1), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
            if (!port) return std::unexpected(port.error());
            aux_input_ports_.back().push_back(*port);
        }
    }
    auto midi = add("midi_input", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (!midi) return std::unexpected(midi.error());
    midi_input_ = *midi;

    // The views get their final sizes here, after the last port is known; the callback then only
    // assigns elements. Each entry of aux_ports_ is made from an inner vector that is not resized
    // again.
    output_views_.resize(output_ports_.size());
    aux_views_.resize(aux_input_ports_.size());
    for (std::size_t p = 0; p < aux_input_ports_.size(); ++p) {
        aux_views_[p].resize(aux_input_ports_[p].size());
        aux_ports_.emplace_back(aux_views_[p]);
    }
    // Both callbacks are set while the client is inactive, as JACK requires. They receive `this`,
    // so the backend must stay at one address for as long as the client is open.
    if (jack_.set_process_callback(client_, &JackBackend::process_callback, this) != 0) {
        return std::unexpected(BackendError{"Could not set the JACK process callback", {}});
    }
    jack_.on_info_shutdown(client_, &JackBackend::shutdown_callback, this);
    return {};
}

fw::BufferConfig JackBackend::buffer_config() const {
    return {static_cast<float>(jack_.get_sample_rate(client_)), jack_.get_buffer_size(client_)};
}

void JackBackend::connect_ports() {
    auto connect = [this](const char* from, const char* to) {
        // A failed connection is only logged: the run goes on and the remaining ports are still
        // tried.
        if (jack_.connect(client_, from, to) != 0) {
            fw::log().error("Could not connect the JACK port '{}' to '{}'", from, to);
        }
    };
    // Outputs go to the physical playback ports, in order, when the server has any.
    if (const char** playback = jack_.get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                                JackPortIsPhysical | JackPortIsInput)) {
        // The list ends with a null pointer, and either side may be the shorter: two outputs and
        // eight playback ports connect the first two pairs. Playback ports are marked as inputs
        // because they take audio in.
        for (std::size_t i = 0; i < output_ports_.size() && playback[i] != nullptr; ++i) {
            connect(jack_.port_name(output_ports_[i]), playback[i]);
        }
        // JACK allocated the array, so JACK's own free releases it.
        jack_.free(playback);
    }
    if (options_.connect_jack_inputs) {
        std::vector<std::string> targets;
        std::string item;
        // The added comma closes the last name inside the loop. Empty pieces are skipped, so
        // "a,,b" gives a and b, but spaces remain part of a name.
        for (char c : *options_.connect_jack_inputs + ",") {
            if (c == ',') {
                if (!item.empty()) targets.push_back(item);
                item.clear();
            } else {
                item += c;
            }
        }
        // Flattened port after port, so a list of names runs across port boundaries: two stereo
        // ports take up to four names.
        std::vector<jack_port_t*> inputs;
        for (const auto& port : aux_input_ports_)
            inputs.insert(inputs.end(), port.begin(), port.end());
        for (std::size_t i = 0; i < inputs.size() && !targets.empty(); ++i) {
            // One name feeds every input; a list feeds them in order.
            if (targets.size() > 1 && i >= targets.size()) break;
            const std::string& source = targets.size() == 1 ? targets[0] : targets[i];
            connect(source.c_str(), jack_.port_name(inputs[i]));
        }
    }
    // This option is a single port name, taken whole and not split at commas.
    if (options_.connect_jack_midi_input) {
        connect(options_.connect_jack_midi_input->c_str(), jack_.port_name(midi_input_));
    }
}

std::expected<void, std::string> JackBackend::run(BlockProcessor& processor,
                                                  const std::atomic<bool>& stop_flag) {
    // Published before activation, because the first callback may arrive before activate returns.
    processor_.store(&processor, std::memory_order_release);
    std::expected<void, std::string> result;
    if (jack_.activate(client_) != 0) {
        // The client would never be called: the run ends as when the server goes away.
        result = std::unexpected(std::string("Could not activate the JACK client"));
    } else {
        // JACK connects only the ports of an active client, so this has to follow activation.
        connect_ports();
        // The rendering happens on JACK's thread; this one only watches the two flags, and notices
        // a change after about 10 ms.
        while (!stop_flag.load(std::memory_order_acquire) &&
               !server_gone_.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Seeing the flag through this acquire load also makes the reason, copied before it was
        // set, visible here. If a stop arrives at the same time, the shutdown is still what gets
        // reported.
        if (server_gone_.load(std::memory_order_acquire)) {
            // The client is gone with the server: nothing left to deactivate.
            const char* reason = shutdown_reason_.data();
            result = std::unexpected(std::string("The JACK server shut down: ") +
                                     (*reason != '\0' ? reason : "no reason given"));
        } else {
            // The client leaves JACK's process cycle before the processor is withdrawn below.
            jack_.deactivate(client_);
        }
    }
    // The processor belongs to the caller and may not outlive this call; a callback that finds
    // null writes silence.
    processor_.store(nullptr, std::memory_order_release);
    return result;
}

void JackBackend::shutdown_callback(jack_status_t, const char* reason, void* self) {
    // On JACK's own thread, which may call no JACK function: copy the reason and flag it.
    auto* backend = static_cast<JackBackend*>(self);
    if (reason != nullptr) {
        // The count leaves the last byte untouched, so a long reason is cut and ends properly as
        // long as the array started out zeroed.
        std::strncpy(backend->shutdown_reason_.data(), reason,
                     backend->shutdown_reason_.size() - 1);
    }
    // Set last, so that whoever sees the flag also sees the finished reason.
    backend->server_gone_.store(true, std::memory_order_release);
}

int JackBackend::process_callback(jack_nframes_t frames, void* self) {
    static_cast<JackBackend*>(self)->process(frames);
    // Zero reports success to JACK.
    return 0;
}

void JackBackend::process(jack_nframes_t frames) {
    flush_denormals_on_this_thread();
    // Buffers are fetched anew in each cycle, since JACK may hand out other addresses next time.
    // This comes before the processor check because the silent path needs the views too.
    for (std::size_t c = 0; c < output_ports_.size(); ++c) {
        auto* data = static_cast<float*>(jack_.port_get_buffer(output_ports_[c], frames));
        output_views_[c] = std::span<float>(data, frames);
    }
    BlockProcessor* processor = processor_.load(std::memory_order_acquire);
    // The output buffers may hold old samples, so with no processor they are cleared rather than
    // left alone.
    if (processor == nullptr) {
        for (auto view : output_views_)
            std::fill(view.begin(), view.end(), 0.0f);
        return;
    }
    for (std::size_t p = 0; p < aux_input_ports_.size(); ++p) {
        for (std::size_t c = 0; c < aux_input_ports_[p].size(); ++c) {
            auto* data =
                static_cast<const float*>(jack_.port_get_buffer(aux_input_ports_[p][c], frames));
            aux_views_[p][c] = std::span<const float>(data, frames);
        }
    }
    std::size_t count = 0;
    void* midi = jack_.port_get_buffer(midi_input_, frames);
    const std::uint32_t available = jack_.midi_get_event_count(midi);
    // Ends at the last event or when the preallocated list is full; an event that cannot be read
    // is skipped.
    for (std::uint32_t i = 0; i < available && count < events_.size(); ++i) {
        jack_midi_event_t event{};
        if (jack_.midi_event_get(&event, midi, i) != 0) continue;
        // The event is converted into the next free slot, which counts as used only on success;
        // otherwise the following event overwrites it. Its time is a frame offset within this
        // cycle.
        if (fw::note_event_from_midi(event.buffer, event.size, event.time, events_[count])) ++count;
    }

    // Queried from inside the callback, where the position belongs to the first frame of the
    // current cycle.
    jack_position_t position{};
    const jack_transport_state_t state = jack_.transport_query(client_, &position);
    const fw::Transport transport =
        jack_block_transport(state, position, jack_.get_sample_rate(client_), options_);
    // Only the first `count` entries are passed on; those after them may be left from earlier
    // cycles.
    processor->process_block(output_views_, aux_ports_, std::span(events_.data(), count),
                             transport);
}

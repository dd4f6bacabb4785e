#include "standalone/backends/native_midi.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <rtmidi/RtMidi.h>

#include "standalone/backends/jack_backend.h"

namespace {

void ignore_midi_error(RtMidiError::Type, const std::string&, void*) {}

// "'a', 'b'", or "none" for an empty list.
template <typename Midi>
std::string port_listing(Midi& midi) {
    std::string out;
    const unsigned count = midi.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (!out.empty()) out += ", ";
        out += "'" + midi.getPortName(i) + "'";
    }
    return out.empty() ? "none" : out;
}

template <typename Midi>
std::expected<std::unique_ptr<Midi>, BackendError> open_port(const std::string& name,
                                                             const char* what, const char* plural) {
    std::unique_ptr<Midi> midi;
    try {
        midi = std::make_unique<Midi>(RtMidi::LINUX_ALSA, JackBackend::client_name());
    } catch (const RtMidiError& e) {
        return std::unexpected(BackendError{
            std::string("Could not open the ") + what + " '" + name + "'", {e.getMessage()}});
    }
    midi->setErrorCallback(ignore_midi_error, nullptr);
    const unsigned count = midi->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (midi->getPortName(i) != name) continue;
        try {
            midi->openPort(i, name);
        } catch (const RtMidiError& e) {
            return std::unexpected(BackendError{
                std::string("Could not open the ") + what + " '" + name + "'", {e.getMessage()}});
        }
        return midi;
    }
    return std::unexpected(
        BackendError{std::string("Unknown ") + what + " '" + name + "'",
                     {std::string("the available ") + plural + " are: " + port_listing(*midi)}});
}

}  // namespace

std::expected<std::unique_ptr<NativeMidiInput>, BackendError> NativeMidiInput::open(
    const std::string& name, std::uint32_t capacity) {
    auto midi = open_port<RtMidiIn>(name, "MIDI input", "MIDI inputs");
    if (!midi) return std::unexpected(midi.error());
    std::unique_ptr<NativeMidiInput> input(new NativeMidiInput(std::move(*midi), capacity));
    input->midi_->ignoreTypes(true, true, true);
    input->midi_->setCallback(&NativeMidiInput::on_message, input.get());
    return input;
}

NativeMidiInput::NativeMidiInput(std::unique_ptr<RtMidiIn> midi, std::uint32_t capacity)
    : midi_(std::move(midi)), queue_(std::clamp<std::size_t>(capacity, 1, 65536)) {}

NativeMidiInput::~NativeMidiInput() {
    midi_->cancelCallback();
    midi_->closePort();
}

std::int64_t NativeMidiInput::clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void NativeMidiInput::on_message(double, std::vector<unsigned char>* message, void* self) {
    TimedEvent timed;
    timed.arrival_ns = clock_ns();
    if (message == nullptr ||
        !fw::note_event_from_midi(message->data(), message->size(), 0, timed.event)) {
        return;
    }
    static_cast<NativeMidiInput*>(self)->queue_.push(timed);
}

std::size_t NativeMidiInput::drain(std::span<fw::NoteEvent> out, std::int64_t now_ns,
                                   unsigned frames, double rate) {
    std::size_t count = 0;
    TimedEvent timed;
    while (count < out.size() && queue_.pop(timed)) {
        timed.event.timing = midi_block_offset(timed.arrival_ns, now_ns, frames, rate);
        out[count++] = timed.event;
    }
    return count;
}

std::uint32_t midi_block_offset(std::int64_t arrival_ns, std::int64_t now_ns, unsigned frames,
                                double rate) {
    if (frames == 0 || !(rate > 0.0)) return 0;
    const double block_ns = static_cast<double>(frames) / rate * 1e9;
    const double since_start = static_cast<double>(arrival_ns - now_ns) + block_ns;
    const double frame = std::floor(since_start * rate / 1e9);
    if (!(frame > 0.0)) return 0;
    return static_cast<std::uint32_t>(std::min(frame, static_cast<double>(frames - 1)));
}

std::expected<std::unique_ptr<NativeMidiOutput>, BackendError> NativeMidiOutput::open(
    const std::string& name) {
    auto midi = open_port<RtMidiOut>(name, "MIDI output", "MIDI outputs");
    if (!midi) return std::unexpected(midi.error());
    return std::unique_ptr<NativeMidiOutput>(new NativeMidiOutput(std::move(*midi)));
}

NativeMidiOutput::NativeMidiOutput(std::unique_ptr<RtMidiOut> midi) : midi_(std::move(midi)) {}
NativeMidiOutput::~NativeMidiOutput() {
    midi_->closePort();
}

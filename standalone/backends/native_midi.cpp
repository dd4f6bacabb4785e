#include "standalone/backends/native_midi.h"

#include <algorithm>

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

void NativeMidiInput::on_message(double, std::vector<unsigned char>* message, void* self) {
    fw::NoteEvent event;
    if (message == nullptr ||
        !fw::note_event_from_midi(message->data(), message->size(), 0, event)) {
        return;
    }
    static_cast<NativeMidiInput*>(self)->queue_.push(event);
}

std::size_t NativeMidiInput::drain(std::span<fw::NoteEvent> out) {
    return queue_.pop(out.data(), out.size());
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

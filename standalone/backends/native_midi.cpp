/*
 * Opens MIDI ports by name through RtMidi and turns incoming messages into note events placed
 * inside an audio block. Both open functions share one template that creates the client, looks for
 * the port and returns either the device or an error naming the reason. For input, on_message
 * stamps and queues each decoded event on the driver's thread, and drain later pops the events on
 * the audio thread and has midi_block_offset turn each stamp into a frame. The placement only
 * holds when the time given to drain comes from the same clock as the stamps.
 */
#include "standalone/backends/native_midi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>

#include <rtmidi/RtMidi.h>

#include "framework/logging.h"
#include "standalone/backends/jack_backend.h"

namespace {

// Set while open_port runs on this thread: the error that the open step reported.
thread_local std::string* t_open_error = nullptr;

// RtMidi's error callback: with it set, RtMidi neither prints nor throws. An error of the open
// step goes to open_port; everything else to the log.
void on_midi_error(RtMidiError::Type type, const std::string& text, void*) {
    // Both warning kinds go to the log even while a port is being opened, so a warning alone never
    // makes open_port fail.
    if (type == RtMidiError::DEBUG_WARNING) {
        fw::log().debug("MIDI: {}", text);
    } else if (type == RtMidiError::WARNING) {
        fw::log().warn("MIDI: {}", text);
    } else if (t_open_error != nullptr) {
        *t_open_error = text;
    } else {
        fw::log().error("MIDI: {}", text);
    }
}

// What RtMidi's constructor prints on std::cerr: it does so before an error callback can be set.
class CerrCapture {
  public:
    CerrCapture() : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
    // Runs before the members are destroyed, so std::cerr never points at the buffer of a dead
    // text_.
    ~CerrCapture() { std::cerr.rdbuf(saved_); }
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;
    // Each non-empty line, except `known` (a message the caller reports itself), to the log.
    void log_except(const std::string& known) const {
        std::istringstream lines(text_.str());
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line != known) fw::log().warn("MIDI: {}", line);
        }
    }

  private:
    // Must stay declared before saved_: members are initialised in declaration order, and the
    // initialiser of saved_ already uses this stream's buffer.
    std::ostringstream text_;
    std::streambuf* saved_;
};

// "'a', 'b'", or "none" for an empty list.
template <typename Midi>
std::string port_listing(Midi& midi) {
    std::string out;
    const unsigned count = midi.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (!out.empty()) out += ", ";
        // Piece by piece: GCC 12 takes "'" + a temporary string for an overlapping copy.
        out += '\'';
        out += midi.getPortName(i);
        out += '\'';
    }
    return out.empty() ? "none" : out;
}

// The name must match exactly, and of several ports with the same name the first is opened. A
// failed constructor arrives as an exception, a failed openPort through t_open_error; both end up
// as a BackendError.
template <typename Midi>
std::expected<std::unique_ptr<Midi>, BackendError> open_port(const std::string& name,
                                                             const char* what, const char* plural) {
    const auto failed = [&](const std::string& why) {
        return std::unexpected(
            BackendError{std::string("Could not open the ") + what + " '" + name + "'", {why}});
    };
    // Declared outside the block so that the client outlives the capture, which covers the
    // constructor alone.
    std::unique_ptr<Midi> midi;
    {
        CerrCapture printed;
        try {
            midi = std::make_unique<Midi>(RtMidi::LINUX_ALSA, JackBackend::client_name());
        } catch (const RtMidiError& e) {
            printed.log_except(e.getMessage());
            return failed(e.getMessage());
        }
        printed.log_except({});
    }
    // From here on errors arrive in the callback instead of as exceptions, so the result of
    // openPort has to be read from open_error.
    midi->setErrorCallback(on_midi_error, nullptr);
    const unsigned count = midi->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (midi->getPortName(i) != name) continue;
        std::string open_error;
        t_open_error = &open_error;
        midi->openPort(i, name);
        // Cleared before open_error goes out of scope; a later error on this thread would
        // otherwise be written to a dead string.
        t_open_error = nullptr;
        if (!open_error.empty()) return failed(open_error);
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
    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<NativeMidiInput> input(new NativeMidiInput(std::move(*midi), capacity));
    input->midi_->ignoreTypes(true, true, true);
    // The callback keeps a raw pointer to the object. Returning the unique_ptr moves only the
    // ownership, so the address stays valid until the destructor cancels the callback.
    input->midi_->setCallback(&NativeMidiInput::on_message, input.get());
    return input;
}

// The queue's size is fixed here: a capacity of 0 becomes 1, and 100000 becomes 65536.
NativeMidiInput::NativeMidiInput(std::unique_ptr<RtMidiIn> midi, std::uint32_t capacity)
    : midi_(std::move(midi)), queue_(std::clamp<std::size_t>(capacity, 1, 65536)) {}

NativeMidiInput::~NativeMidiInput() {
    // Must happen in the destructor's body: queue_ is declared after midi_ and is therefore
    // destroyed first, while the callback still pushes onto it.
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
    // Stamped before decoding, so that the time decoding takes does not shift the event.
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
    // The room in out is tested before the pop; the other way round, a popped event with no place
    // left would be lost. Events that do not fit wait for the next call.
    while (count < out.size() && queue_.pop(timed)) {
        timed.event.timing = midi_block_offset(timed.arrival_ns, now_ns, frames, rate);
        out[count++] = timed.event;
    }
    return count;
}

// With 480 frames at 48000 Hz the block lasts 10 ms. An event that came 4 ms before now lies 6 ms
// after the block's start and gets frame 288.
std::uint32_t midi_block_offset(std::int64_t arrival_ns, std::int64_t now_ns, unsigned frames,
                                double rate) {
    if (frames == 0 || !(rate > 0.0)) return 0;
    const double block_ns = static_cast<double>(frames) / rate * 1e9;
    // The clock values are subtracted as integers, so large values lose no precision before the
    // conversion to double.
    const double since_start = static_cast<double>(arrival_ns - now_ns) + block_ns;
    const double frame = std::floor(since_start * rate / 1e9);
    if (!(frame > 0.0)) return 0;
    // An event stamped at or after now would land on frame 480 of 480 or later, so it is held at
    // 479. The early return for zero frames keeps frames - 1 from wrapping.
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

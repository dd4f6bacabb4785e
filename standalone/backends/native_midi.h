// MIDI through the system's device layer (RtMidi: the ALSA sequencer on Linux). The input's
// driver thread decodes each message into a note event on a bounded single-producer queue that
// the audio callback drains; a full queue drops the event.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include <boost/lockfree/spsc_queue.hpp>

#include "framework/note_event.h"
#include "standalone/backends/audio_backend.h"

class RtMidiIn;
class RtMidiOut;

class NativeMidiInput {
  public:
    // [main thread] Opens the named input port; an unknown name lists the available inputs.
    static std::expected<std::unique_ptr<NativeMidiInput>, BackendError> open(
        const std::string& name, std::uint32_t capacity);
    ~NativeMidiInput();

    // [audio thread] Moves the waiting events into `out` (timing 0: the start of the block).
    std::size_t drain(std::span<fw::NoteEvent> out);

  private:
    NativeMidiInput(std::unique_ptr<RtMidiIn> midi, std::uint32_t capacity);
    static void on_message(double stamp, std::vector<unsigned char>* message, void* self);

    std::unique_ptr<RtMidiIn> midi_;
    boost::lockfree::spsc_queue<fw::NoteEvent> queue_;
};

// The MIDI output port named on the command line; the plugin sends no events, so it is only
// opened (and its name checked).
class NativeMidiOutput {
  public:
    static std::expected<std::unique_ptr<NativeMidiOutput>, BackendError> open(
        const std::string& name);
    ~NativeMidiOutput();

  private:
    explicit NativeMidiOutput(std::unique_ptr<RtMidiOut> midi);
    std::unique_ptr<RtMidiOut> midi_;
};

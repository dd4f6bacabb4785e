// MIDI through the system's device layer (RtMidi: the ALSA sequencer on Linux). The input's
// driver thread decodes each message into a note event on a bounded single-producer queue that
// the audio callback drains; a full queue drops the event.
#pragma once

#include <cstdint>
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

    // [audio thread] Moves the waiting events into `out`, each placed in a block of `frames`
    // samples at `rate` by its arrival time (see midi_block_offset); `now_ns` is the callback's
    // steady-clock time.
    std::size_t drain(std::span<fw::NoteEvent> out, std::int64_t now_ns, unsigned frames,
                      double rate);

    // [any thread] The steady-clock time in nanoseconds that arrivals are stamped with.
    static std::int64_t clock_ns();

  private:
    struct TimedEvent {
        fw::NoteEvent event;
        std::int64_t arrival_ns = 0;
    };
    NativeMidiInput(std::unique_ptr<RtMidiIn> midi, std::uint32_t capacity);
    static void on_message(double stamp, std::vector<unsigned char>* message, void* self);

    std::unique_ptr<RtMidiIn> midi_;
    boost::lockfree::spsc_queue<TimedEvent> queue_;
};

// [any thread] Where an event that arrived at `arrival_ns` falls in a block of `frames` samples
// rendered at `now_ns`: the block stands for the stretch of time just before now, so events keep
// their spacing and arrive one block late instead of jittering to the block's start. Events
// older than the block go to frame 0.
std::uint32_t midi_block_offset(std::int64_t arrival_ns, std::int64_t now_ns, unsigned frames,
                                double rate);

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

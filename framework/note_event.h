// Note and controller events with their sample offset within the block.
#pragma once

#include <cstdint>

namespace fw {

enum class NoteEventKind : std::uint8_t { NoteOn, NoteOff, Choke, PitchBend, ControlChange };

struct NoteEvent {
    NoteEventKind kind = NoteEventKind::NoteOn;
    std::uint32_t timing = 0;  // sample offset within the block
    std::uint8_t channel = 0;
    std::uint8_t number = 0;  // note or controller number, 0..127
    float value = 0.0f;       // velocity, bend position or controller value, each 0..1
};

// [any thread] Decodes one short MIDI message; returns false for anything that is not a note,
// pitch bend or controller message, or that is malformed (data bytes are masked to 7 bits).
bool note_event_from_midi(const std::uint8_t* data, std::size_t size, std::uint32_t timing,
                          NoteEvent& out);

}  // namespace fw

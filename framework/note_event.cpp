/*
 * Decodes the first two or three bytes of a MIDI message into a NoteEvent: the high half of the
 * status byte picks the kind, the low half is the channel, and data bytes scale to 0..1. A false
 * result can leave timing and channel already overwritten, so the event may be used only after
 * true.
 */
#include "framework/note_event.h"

#include <cstddef>

namespace fw {

bool note_event_from_midi(const std::uint8_t* data, std::size_t size, std::uint32_t timing,
                          NoteEvent& out) {
    if (data == nullptr || size < 2) return false;
    const std::uint8_t status = data[0];
    // A first byte without the top bit is data, so running status is not accepted; 0xF0 and up are
    // system messages, which have no channel.
    if ((status & 0x80) == 0 || status >= 0xF0) return false;
    const std::uint8_t type = status & 0xF0;
    const std::uint8_t d1 = data[1] & 0x7F;
    // Program change (0xC0) and channel pressure (0xD0) are complete with two bytes; they pass
    // here and are turned down by the switch.
    if (size < 3 && type != 0xC0 && type != 0xD0) return false;
    const std::uint8_t d2 = size >= 3 ? (data[2] & 0x7F) : 0;
    out.timing = timing;
    out.channel = status & 0x0F;
    switch (type) {
        case 0x90:
            out.kind = NoteEventKind::NoteOn;
            out.number = d1;
            out.value = static_cast<float>(d2) / 127.0f;
            return true;
        case 0x80:
            out.kind = NoteEventKind::NoteOff;
            out.number = d1;
            out.value = static_cast<float>(d2) / 127.0f;
            return true;
        case 0xB0:
            out.kind = NoteEventKind::ControlChange;
            out.number = d1;
            out.value = static_cast<float>(d2) / 127.0f;
            return true;
        case 0xE0:
            out.kind = NoteEventKind::PitchBend;
            out.number = 0;
            // The low 7 bits come first. The centre, bytes 0 and 64, gives 8192 / 16383, a hair
            // above 0.5.
            out.value = static_cast<float>((d2 << 7) | d1) / 16383.0f;
            return true;
        default:
            return false;
    }
}

}  // namespace fw

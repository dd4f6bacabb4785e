// Keys, the sustain pedal, the arpeggiator latch and the held-note display.
#include <algorithm>
#include <array>
#include <cmath>

#include "plugin/src/dsp/synth_plugin.h"

namespace {

constexpr std::uint8_t kMaxNote = 127;

void add_unique(std::vector<std::uint8_t>& list, std::uint8_t note) {
    if (std::find(list.begin(), list.end(), note) == list.end()) list.push_back(note);
}

bool contains(std::span<const std::uint8_t> list, std::uint8_t note) {
    return std::find(list.begin(), list.end(), note) != list.end();
}

}  // namespace

void SynthPlugin::note_on(std::uint8_t note, double velocity) {
    if (note > kMaxNote) return;
    HeldNotes& held = *shared_.held_notes;
    if (params_->arp_on.value()) {
        // The first key of a new chord takes the latched one off the display.
        if (params_->arp_latch.value() && arp_pressed_.empty()) held.clear();
        add_unique(arp_pressed_, note);
        engine_.arp_note_on(note, velocity);
        held.add(note);
        return;
    }
    // Pressed again while the pedal holds it: lifting the pedal must not cut the new note.
    std::erase(sustained_notes_, note);
    held.add(note);
    engine_.voice_note_on(note, velocity);
}

void SynthPlugin::note_off(std::uint8_t note) {
    if (note > kMaxNote) return;
    HeldNotes& held = *shared_.held_notes;
    if (params_->arp_on.value()) {
        std::erase(arp_pressed_, note);
        // Follows the latch the engine last received; the display follows the switch.
        engine_.arp_key_up(note);
        if (!params_->arp_latch.value()) held.remove(note);
        return;
    }
    if (sustain_) {
        add_unique(sustained_notes_, note);
        return;
    }
    held.remove(note);
    engine_.note_off(note);
}

void SynthPlugin::all_notes_off() {
    sustained_notes_.clear();
    arp_pressed_.clear();
    engine_.arp_note_off();
    engine_.arp_clear();
    shared_.held_notes->clear();
    engine_.release_all();
}

void SynthPlugin::release_sustained() {
    sustain_ = false;
    // With the arpeggiator on, the notes listed were held from before it was switched on: the
    // switch released their voices and cleared the display. The same note shown or sounding
    // now is the arpeggiator's and must not be taken away.
    if (params_->arp_on.value()) sustained_notes_.clear();
    for (const std::uint8_t note : sustained_notes_) {
        shared_.held_notes->remove(note);
        engine_.note_off(note);
    }
    sustained_notes_.clear();
}

void SynthPlugin::release_unlatched() {
    const bool latch = params_->arp_latch.value();
    if (prev_arp_latch_ && !latch && params_->arp_on.value()) {
        // Copied first: each key_up shrinks the engine's list.
        std::array<std::uint8_t, dorv::Arpeggiator::capacity> latched{};
        const auto notes = engine_.arpeggiator().notes();
        const std::size_t count = std::min(notes.size(), latched.size());
        std::copy_n(notes.begin(), count, latched.begin());
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t note = latched[i];
            if (contains(arp_pressed_, note)) continue;
            engine_.arp_key_up(note);
            shared_.held_notes->remove(note);
        }
    }
    prev_arp_latch_ = latch;
}

void SynthPlugin::handle_arp_switch() {
    const bool on = params_->arp_on.value();
    if (on == prev_arp_on_) return;
    engine_.release_all();
    arp_pressed_.clear();
    shared_.held_notes->clear();
    prev_arp_on_ = on;
}

void SynthPlugin::handle_pedal(float value) {
    if (value >= 0.5f) {
        sustain_ = true;
    } else {
        release_sustained();
    }
}

void SynthPlugin::dispatch(const fw::NoteEvent& event) {
    using Kind = fw::NoteEventKind;
    switch (event.kind) {
        case Kind::NoteOn:
            // A velocity that is not a number makes no note; 0 or less is a key-up.
            if (std::isnan(event.value)) return;
            if (event.value > 0.0f) {
                note_on(event.number, std::min(static_cast<double>(event.value), 1.0));
            } else {
                note_off(event.number);
            }
            return;
        case Kind::NoteOff:
        case Kind::Choke:
            note_off(event.number);
            return;
        case Kind::PitchBend:
            set_pitch_bend(event.value);
            return;
        case Kind::ControlChange:
            if (std::isnan(event.value)) return;
            if (event.number == sustain_pedal_cc)
                handle_pedal(event.value);
            else if (event.number == all_notes_off_cc)
                all_notes_off();
            return;
    }
    // Any other kind is ignored.
}

void SynthPlugin::set_pitch_bend(float value) {
    if (std::isnan(value)) return;
    const double v = std::clamp(static_cast<double>(value), 0.0, 1.0);
    pitch_bend_ = (v - 0.5) * 2.0;
}

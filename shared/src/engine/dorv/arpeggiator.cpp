/*
 * Turns held keys into a sorted note list and places the steps on the beat grid that tick() plays
 * from. Key, setting and transport changes meet in requantise, which sets the next step, and in
 * note_off, which hands back the sounding note. The engine must act on each returned release,
 * because the note is forgotten here.
 */
#include "engine/dorv/arpeggiator.h"

#include <algorithm>
#include <cmath>

#include "engine/dorv/saturating_cast.h"

namespace dorv {

namespace {

// Shifts the later entries down over the gap, so the list keeps its order.
template <std::size_t N>
bool remove_value(std::array<std::uint8_t, N>& list, std::size_t& count, std::uint8_t value) {
    auto* end = list.data() + count;
    auto* at = std::find(list.data(), end, value);
    if (at == end) return false;
    std::copy(at + 1, end, at);
    --count;
    return true;
}

}  // namespace

void Arpeggiator::store_settings(const EngineParams& p) {
    on = p.arp_on;
    latch = p.arp_latch;
    pattern = p.arp_pattern <= 3 ? static_cast<ArpPattern>(p.arp_pattern) : ArpPattern::up;
    octaves = std::clamp<std::uint64_t>(p.arp_octaves, 1, 4);
    step_setting = p.arp_step;
    step_beats = clamp_low_first(p.arp_step, 0.01, 8.0);
    // Needs step_beats set first, as gate and swing scale with it: step 0.5, gate 0.6 and swing
    // 0.5 give 0.3 and 0.125 beats.
    gate_beats = clamp_low_first(p.arp_gate, 0.05, 1.0) * step_beats;
    swing_beats = step_beats * clamp_low_first(p.arp_swing, 0.0, 0.75) * 0.5;
}

ArpRelease Arpeggiator::set_params(const EngineParams& p) {
    const bool was_on = on;
    const double previous_step = step_setting;
    store_settings(p);
    ArpRelease released;
    if (was_on && !on) {
        // tick() does nothing while off, so a pending gate-off would never end this note.
        released = note_off();
        clear();
    } else if (on && std::abs(previous_step - p.arp_step) > 0.000000001) {
        requantise(beat_position);
    }
    return released;
}

void Arpeggiator::requantise(double position) {
    // Position 1.3 with step 0.25 gives ceil(5.2) * 0.25 = 1.5; a position already on the grid
    // stays, so that step is due at once.
    grid = std::ceil(position / step_beats) * step_beats;
    next = grid;
    gate_off = never;
}

ArpRelease Arpeggiator::note_on(std::uint8_t note, double key_velocity) {
    ArpRelease released;
    auto* keys_end = keys_.data() + key_count_;
    if (std::find(keys_.data(), keys_end, note) == keys_end) {
        const bool first_key = key_count_ == 0;
        keys_[key_count_++] = note;
        // Under latch, notes outlive their keys: the list may still hold a chord whose keys are
        // all up.
        if (first_key && latch) {
            // A new latched chord replaces the old one.
            released = note_off();
            note_count_ = 0;
            step_count = 0;
        }
    }
    auto* notes_end = notes_.data() + note_count_;
    auto* at = std::lower_bound(notes_.data(), notes_end, note);
    if (at == notes_end || *at != note) {
        std::copy_backward(at, notes_end, notes_end + 1);
        *at = note;
        ++note_count_;
    }
    velocity = clamp_low_first(key_velocity, 0.1, 1.0);
    if (!sounding && note_count_ == 1) requantise(beat_position);
    return released;
}

ArpRelease Arpeggiator::note_off() {
    const ArpRelease released = sounding;
    sounding.reset();
    gate_off = never;
    return released;
}

ArpRelease Arpeggiator::key_up(std::uint8_t note) {
    remove_value(keys_, key_count_, note);
    if (latch) return std::nullopt;
    remove_value(notes_, note_count_, note);
    if (note_count_ == 0) return note_off();
    return std::nullopt;
}

void Arpeggiator::clear() {
    note_count_ = 0;
    key_count_ = 0;
    step_count = 0;
}

ArpRelease Arpeggiator::reset() {
    const ArpRelease released = note_off();
    clear();
    beat_position = 0.0;
    tempo = default_tempo;
    return released;
}

void Arpeggiator::set_transport(double position, double tempo_bpm) {
    if (std::isfinite(tempo_bpm)) tempo = clamp_low_first(tempo_bpm, 20.0, 400.0);
    if (std::isfinite(position)) {
        const double old = beat_position;
        beat_position = position;
        // After a loop from beat 8 back to 4, next would otherwise stay near 8 and no step would
        // start until then.
        if (std::abs(position - old) > requantise_distance) requantise(position);
    }
}

ArpRelease Arpeggiator::set_playing(bool now_playing) {
    ArpRelease released;
    if (playing && !now_playing) released = note_off();
    if (!playing && now_playing) requantise(beat_position);
    playing = now_playing;
    return released;
}

}  // namespace dorv

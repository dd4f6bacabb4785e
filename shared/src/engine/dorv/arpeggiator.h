// Arpeggiator: the keys held for the arpeggio, its sorted note list, the step clock on a beat
// grid (with swing and gate) and the engine's transport (beat position, tempo, playing).
//
// Contract with the engine (DorvEngine owns one Arpeggiator and the voices; this unit never
// touches a voice, it says what to do):
//   - Operations that can end the sounding arpeggio note return an ArpRelease. When it holds a
//     note, the engine gates off (Envelope::gate_off on the VCA and the control envelope) every
//     sounding voice whose note it is.
//   - tick() runs at the start of every rendered sample. Apply its result in this order: first
//     `release` as above, then, when `start` holds a note, voice_note_on(*start, velocity).
//     The release must come first: a one-note arpeggio restarts the voice it just released.
//   - advance(beats) runs at the end of every rendered sample with tempo / 60 / sample rate.
//   - set_params(p) once per block with the block's EngineParams (the arpeggiator group).
//   - set_transport(position, tempo) then set_playing(playing) once per block, before rendering.
//   - Note handling: note_on for every key while the arpeggiator is on; key_up when such a key
//     is released; note_off / clear for all-notes-off; reset from the engine's reset.
// The lists are fixed arrays large enough for every note byte; nothing allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "engine/dorv/engine_params.h"

namespace dorv {

// The note whose sounding voices the engine must gate off, if any.
using ArpRelease = std::optional<std::uint8_t>;

struct ArpTick {
    ArpRelease release;                 // first: gate off the voices sounding this note
    std::optional<std::uint8_t> start;  // then: voice_note_on(*start, velocity)
    double velocity = 0.0;
};

enum class ArpPattern : std::uint8_t { up = 0, down = 1, up_down = 2, random = 3 };

struct Arpeggiator {
    static constexpr std::size_t capacity = 256;         // every note byte fits
    static constexpr double requantise_distance = 0.75;  // beats
    static constexpr double default_tempo = 120.0;
    static constexpr std::uint32_t rng_seed = 0x12345678;
    static constexpr double never = std::numeric_limits<double>::infinity();

    // The arpeggiator group of the block's parameters. Switching the arpeggiator off ends the
    // sounding note and empties both lists; a new step length re-quantises the next step.
    ArpRelease set_params(const EngineParams& p);

    // A key arrives. Returns the note to release when the key starts a new latched chord.
    ArpRelease note_on(std::uint8_t note, double velocity);
    // Ends the sounding note (if any) and cancels the pending gate-off.
    ArpRelease note_off();
    // A key held for the arpeggiator comes up: it leaves the key list and, unless the latch (as
    // last set by set_params) is on, the note list; when the note list is then empty the
    // sounding note ends.
    ArpRelease key_up(std::uint8_t note);
    // Empties both lists and restarts the step count; the sounding note is not touched.
    void clear();
    // Engine reset: note_off, clear, beat 0, tempo 120. Velocity, generator, grid and playing
    // stay.
    ArpRelease reset();

    // Non-finite values are ignored; the tempo is clamped to 20..400 BPM. A jump of the position
    // by more than 0.75 beat re-quantises the next step.
    void set_transport(double position, double tempo_bpm);
    // Stopping ends the sounding note; starting re-quantises the next step.
    ArpRelease set_playing(bool now_playing);
    // The next step lands on the first grid beat at or after `position`; a pending gate-off is
    // cancelled, so a sounding note lasts until that step.
    void requantise(double position);

    // The per-sample clock; see the contract above. Inline: it runs on every sample.
    ArpTick tick();
    void advance(double beats) { beat_position += beats; }
    // tick() gives nothing while this holds, and only tick() and advance() can change it.
    bool idle() const { return !on || note_count_ == 0 || !playing; }
    // The first of the samples from..n-1 on which tick() would give or change something, with
    // beats[k] the beat position of sample k, never falling from sample to sample; n when there
    // is none. (Always n while idle.)
    std::size_t next_due(const double* beats, std::size_t from, std::size_t n) const {
        if (idle() || from >= n) return n;
        // A position at or past gate_off or next stays so: when the last is short of both, all are.
        if (!(beats[n - 1] >= gate_off) && !(beats[n - 1] >= next)) return n;
        std::size_t k = from;
        while (k < n && !(beats[k] >= gate_off) && !(beats[k] >= next))
            ++k;
        return k;
    }

    std::span<const std::uint8_t> notes() const { return {notes_.data(), note_count_}; }
    std::span<const std::uint8_t> keys() const { return {keys_.data(), key_count_}; }

    // Transport.
    double beat_position = 0.0;
    double tempo = default_tempo;  // 20..400 once set from the host
    bool playing = true;

    // Step clock.
    std::uint64_t step_count = 0;
    double grid = 0.0;        // next step on the straight grid, beats
    double next = 0.0;        // next step with swing, beats
    double gate_off = never;  // when the sounding note ends, beats
    double velocity = 0.8;    // 0.1..1
    std::uint32_t rng = rng_seed;
    std::optional<std::uint8_t> sounding;

    // Settings as last given to set_params.
    double step_setting = 0.25;  // arp_step as given, beats
    bool on = false;
    bool latch = false;
    ArpPattern pattern = ArpPattern::up;
    std::uint64_t octaves = 1;  // 1..4
    double step_beats = 0.25;   // step length, 0.01..8
    double gate_beats = 0.15;   // gate length, 0.05..1 of a step
    double swing_beats = 0.0;   // delay of every second step

  private:
    void store_settings(const EngineParams& p);
    std::size_t pattern_position(std::uint64_t k, std::size_t positions);

    std::array<std::uint8_t, capacity> notes_{};  // ascending, no duplicates
    std::array<std::uint8_t, capacity> keys_{};   // arrival order, no duplicates
    std::size_t note_count_ = 0;
    std::size_t key_count_ = 0;
};

inline ArpTick Arpeggiator::tick() {
    ArpTick out;
    if (!on || note_count_ == 0 || !playing) return out;
    const double b = beat_position;
    if (b >= gate_off) out.release = note_off();
    if (b >= next) {
        if (ArpRelease r = note_off()) out.release = r;
        const std::uint64_t k = step_count;
        const std::size_t m = note_count_;
        const std::size_t t = m * static_cast<std::size_t>(octaves);
        const std::size_t j = pattern_position(k, t);
        const unsigned note = notes_[j % m] + 12u * static_cast<unsigned>(j / m);
        if (note <= 127u) {
            out.start = static_cast<std::uint8_t>(note);
            out.velocity = velocity;
            sounding = static_cast<std::uint8_t>(note);
        }
        gate_off = b + gate_beats;
        step_count = k + 1;
        grid += step_beats;
        next = grid;
        if (k % 2 == 0) next += swing_beats;
        if (gate_off > next) gate_off = next - 0.000001;
    }
    return out;
}

inline std::size_t Arpeggiator::pattern_position(std::uint64_t k, std::size_t t) {
    switch (pattern) {
        case ArpPattern::down:
            return t - 1 - static_cast<std::size_t>(k % t);
        case ArpPattern::up_down: {
            const std::uint64_t period = t < 2 ? 1 : 2 * t - 2;
            const std::size_t r = static_cast<std::size_t>(k % period);
            return r < t ? r : 2 * t - 2 - r;
        }
        case ArpPattern::random:
            rng = rng * 1664525u + 1013904223u;
            return rng % t;
        default:
            return static_cast<std::size_t>(k % t);
    }
}

}  // namespace dorv

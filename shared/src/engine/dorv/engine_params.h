#pragma once

#include <cstdint>
#include <limits>

namespace dorv {

// The settings of the voice engine in its own units (seconds, hertz, octaves, semitones, beats,
// plain factors). The plugin fills one per block; the engine copies it into every voice and
// renders from those copies only. A default-constructed record is the engine's starting patch.
struct EngineParams {
    // Where the patch input enters a voice.
    enum PatchTarget : std::uint8_t { patch_external, patch_replaces_dco1, patch_replaces_dco2 };

    double osc1_range = 1.0;  // frequency factor
    double osc1_pitch = 0.0;  // semitones
    double osc1_width = 0.5;  // fraction of a cycle
    double osc2_range = 1.0;
    double osc2_pitch = 0.0;
    double osc2_width = 0.5;
    double osc1_level = 0.7;
    double osc2_level = 0.35;
    double ext_level = 0.0;
    double noise = 0.0;
    double ring_mod = 0.0;
    double ring_mod_lfo = 0.0;
    double control_rate = 0.35;     // Hz
    double pitch_mod = 0.0;         // semitones
    double filter_mod = 0.0;        // octaves
    double filter_cutoff = 1200.0;  // Hz
    double filter_resonance = 0.25;
    double filter_control = 0.0;  // octaves
    double key_track = 0.25;
    double vca_attack = 0.005;  // s
    double vca_hold = 0.0;      // s; +infinity holds until note-off
    double vca_decay = 0.35;
    double vca_sustain = 0.45;
    double vca_release = 0.25;
    double vca_repeat = 0.0;  // Hz
    double vca_delay = 0.0;
    double ctrl_attack = 0.01;
    double ctrl_hold = 0.0;
    double ctrl_decay = 0.4;
    double ctrl_sustain = 0.0;
    double ctrl_release = 0.3;
    double ctrl_repeat = 0.0;
    double ctrl_delay = 0.0;
    double vca_level = 0.75;
    double glide_time = 0.0;  // s, time constant
    double tune = 0.0;        // semitones
    double bend = 0.0;        // semitones
    double velocity_amount = 0.65;
    double output_level = 0.72;
    double super_saw = 0.0;
    double super_detune = 0.35;
    double pan = 0.0;
    double spread = 0.0;
    // Arpeggiator group: always handled together.
    double arp_step = 0.25;  // beats
    std::uint64_t arp_octaves = 1;
    double arp_gate = 0.6;  // fraction of a step
    double arp_swing = 0.0;
    std::uint8_t arp_pattern = 0;  // 0 Up, 1 Down, 2 UpDown, 3 Random
    bool arp_on = false;
    bool arp_latch = false;
    std::uint8_t control_wave = 1;  // 0 sine, 1 triangle, 2 square, 3 saw up, 4 saw down, 5 random
    std::uint8_t osc1_wave = 1;     // 0 Off, 1 Saw, 2 Square, 3 Enh
    std::uint8_t osc2_wave = 2;
    std::uint8_t filter_mode = 0;   // 0 Lowpass, 1 Bandpass, 2 Highpass, 3 Notch
    std::uint8_t patch_target = patch_external;  // a PatchTarget
    bool noise_sh = false;
    bool anti_alias = false;
    std::uint8_t reserved = 0;

    friend bool operator==(const EngineParams&, const EngineParams&) = default;
};

}  // namespace dorv

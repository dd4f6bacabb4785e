// The synth's parameter set: every user-adjustable setting, one framework parameter object per
// parameter, declared in list order and named after its id. Built once with the plugin object and
// shared by reference; only the framework writes the values.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "framework/param.h"
#include "framework/param_list.h"

// SynthPlugin and the editor hold this one object through shared pointers, and process() reads its
// values afresh in every block. The order of the fields is the order of the parameter list.
struct SynthParams {
    using Variants5 = std::array<std::string_view, 5>;
    using Variants4 = std::array<std::string_view, 4>;
    using Variants3 = std::array<std::string_view, 3>;
    using Variants7 = std::array<std::string_view, 7>;

    // In each of these label arrays the position is the value: an enum parameter stores an index,
    // so reordering labels changes what a default selects. Index 2 here is "F8".
    static constexpr Variants5 range_variants{"F32", "F16", "F8", "F4", "F2"};
    static constexpr Variants4 wave_variants{"Off", "Saw", "Square", "Enh"};
    static constexpr Variants3 patch_target_variants{"Ext", "Osc1", "Osc2"};
    // "Off" has to stay first, because process() treats every index other than 0 as synced.
    static constexpr Variants3 control_sync_variants{"Off", "Tempo", "Syncopated"};
    // Matches kStretchBeats in process.cpp entry by entry: 8, 16 and 32 beats. The index is
    // clamped to 0..2 there, so a label added only here would act as 32.
    static constexpr Variants3 lfo_every_variants{"Beats8", "Beats16", "Beats32"};
    static constexpr Variants5 arp_rate_variants{"Q4", "Q8", "Q8T", "Q16", "Q16T"};
    static constexpr Variants4 arp_pattern_variants{"Up", "Down", "UpDown", "Random"};
    static constexpr Variants4 arp_octaves_variants{"One", "Two", "Three", "Four"};
    static constexpr Variants7 control_wave_variants{"Triangle", "Sine",  "Square", "SawUp",
                                                     "SawDown",  "Noise", "Random"};
    static constexpr Variants4 filter_mode_variants{"Lowpass", "Bandpass", "Highpass", "Notch"};

    // Written by hand, not derived from the fields, so adding or removing a parameter means
    // changing it too.
    static constexpr std::size_t param_count = 57;

    // Every parameter at its default.
    SynthParams() = default;
    // A copy would be a second set of values, cut off from the one the plugin and editor share.
    SynthParams(const SynthParams&) = delete;
    SynthParams& operator=(const SynthParams&) = delete;

    fw::EnumParam osc1_range{"DCO 1 Range", 2, range_variants};
    fw::EnumParam osc1_wave{"DCO 1 Wave", 1, wave_variants};
    fw::FloatParam osc1_pitch{"DCO 1 Pitch", 0.0f, lin(-12.0f, 12.0f)};
    fw::FloatParam osc1_width{"DCO 1 Width", 0.5f, lin(0.05f, 0.95f)};
    fw::EnumParam osc2_range{"DCO 2 Range", 2, range_variants};
    fw::EnumParam osc2_wave{"DCO 2 Wave", 2, wave_variants};
    fw::FloatParam osc2_pitch{"DCO 2 Pitch", 0.0f, lin(-12.0f, 12.0f)};
    fw::FloatParam osc2_width{"DCO 2 Width", 0.5f, lin(0.05f, 0.95f)};
    fw::FloatParam osc1_level{"DCO 1 Level", 0.7f, lin(0.0f, 1.0f)};
    fw::FloatParam osc2_level{"DCO 2 Level", 0.35f, lin(0.0f, 1.0f)};
    fw::FloatParam ext_level{"EXT Level", 0.0f, lin(0.0f, 1.0f)};
    fw::EnumParam patch_target{"Patch Target", 0, patch_target_variants};
    fw::FloatParam noise{"Noise", 0.0f, lin(0.0f, 1.0f)};
    fw::BoolParam noise_sh{"Noise S&H", false};
    fw::FloatParam ring_mod{"Ring", 0.0f, lin(0.0f, 1.0f)};
    fw::FloatParam ring_mod_lfo{"Ring LFO", 0.0f, lin(0.0f, 1.0f)};
    // Used as a rate only while sync is off. When synced, the knob picks a period in beats and
    // process() overwrites the engine's rate: 4 beats at 120 BPM give (120 / 60) / 4 = 0.5 cycles
    // per second.
    fw::FloatParam control_rate{"Control Rate", 0.35f, lin(0.05f, 30.0f)};
    fw::EnumParam control_sync{"Control Sync", 0, control_sync_variants};
    // The chance that a stretch of beats gets a different period, so 0.25 varies about one stretch
    // in four. It has no effect while sync is off or at 0.001 and below.
    fw::FloatParam lfo_variation{"LFO Variation", 0.0f, lin(0.0f, 1.0f)};
    // Default index 1 means 16 beats: beat 40 lies in stretch floor(40 / 16) = 2, and a new factor
    // is drawn when that number changes.
    fw::EnumParam lfo_every{"LFO Every", 1, lfo_every_variants};
    // A change in either direction releases all voices and clears the pressed keys and the
    // held-note display.
    fw::BoolParam arp_on{"Arp On", false};
    // Turning this off while the arpeggiator runs drops the latched notes whose keys are no longer
    // down.
    fw::BoolParam arp_latch{"Arp Latch", false};
    fw::EnumParam arp_rate{"Arp Rate", 3, arp_rate_variants};
    fw::EnumParam arp_pattern{"Arp Pattern", 0, arp_pattern_variants};
    fw::EnumParam arp_octaves{"Arp Octaves", 0, arp_octaves_variants};
    fw::FloatParam arp_gate{"Arp Gate", 0.6f, lin(0.05f, 1.0f)};
    fw::FloatParam arp_swing{"Arp Swing", 0.0f, lin(0.0f, 0.75f)};
    fw::EnumParam control_wave{"Control Wave", 0, control_wave_variants};
    fw::FloatParam pitch_mod{"Pitch Mod", 0.0f, lin(0.0f, 12.0f)};
    fw::FloatParam filter_mod{"Filter Mod", 0.0f, lin(-1.0f, 1.0f)};
    // The one float parameter whose range is not linear.
    fw::FloatParam filter_cutoff{"Cutoff", 1200.0f, fw::FloatRange::skewed(20.0f, 20000.0f, 0.5f)};
    fw::FloatParam filter_resonance{"Resonance", 0.25f, lin(0.0f, 1.0f)};
    fw::EnumParam filter_mode{"Filter Mode", 0, filter_mode_variants};
    fw::FloatParam filter_control{"Filter Control", 0.0f, lin(-1.0f, 1.0f)};
    fw::FloatParam key_track{"Key Track", 0.25f, lin(0.0f, 1.0f)};
    fw::FloatParam vca_attack{"VCA Attack", 0.005f, lin(0.0005f, 10.0f)};
    // Starts at 0, below its range: no hold until the knob or a preset sets one.
    fw::FloatParam vca_hold{"VCA Hold", 0.0f, lin(0.0005f, 10.0f)};
    fw::BoolParam vca_hold_switch{"VCA Hold Switch", false};
    fw::FloatParam vca_decay{"VCA Decay", 0.35f, lin(0.0005f, 10.0f)};
    fw::FloatParam vca_sustain{"VCA Sustain", 0.45f, lin(0.0f, 1.0f)};
    fw::FloatParam vca_release{"VCA Release", 0.25f, lin(0.0005f, 10.0f)};
    fw::FloatParam vca_repeat{"VCA Repeat", 0.0f, lin(0.0f, 20.0f)};
    fw::FloatParam vca_level{"VCA Level", 0.75f, lin(0.0f, 1.0f)};
    fw::FloatParam ctrl_attack{"Control Attack", 0.01f, lin(0.0005f, 10.0f)};
    fw::FloatParam ctrl_decay{"Control Decay", 0.4f, lin(0.0005f, 10.0f)};
    fw::FloatParam ctrl_repeat{"Control Repeat", 0.0f, lin(0.0f, 20.0f)};
    // Starts at 0, below its range, like vca_hold.
    fw::FloatParam ctrl_delay{"Control Delay", 0.0f, lin(0.0005f, 10.0f)};
    fw::FloatParam glide{"Glide", 0.0f, lin(0.0f, 1.0f)};
    fw::FloatParam tune{"Tune", 0.0f, lin(-12.0f, 12.0f)};
    // Separate from the MIDI bend, which SynthPlugin keeps in pitch_bend_ and passes to
    // engine_params() beside this set.
    fw::FloatParam pitch_wheel{"Pitch Wheel", 0.0f, lin(-1.0f, 1.0f)};
    fw::FloatParam output_level{"Volume", 0.72f, lin(0.0f, 1.0f)};
    fw::FloatParam super_saw{"Super Saw", 0.0f, lin(0.0f, 1.0f)};
    fw::FloatParam super_detune{"Detune", 0.35f, lin(0.0f, 1.0f)};
    fw::FloatParam pan{"Pan", 0.0f, lin(-1.0f, 1.0f)};
    fw::FloatParam spread{"Spread", 0.0f, lin(0.0f, 1.0f)};
    fw::BoolParam anti_alias{"Anti-alias", false};
    // Tested before anything is rendered: while on, voices are ended, the outputs are zeroed, and
    // only pedal and bend events are still followed.
    fw::BoolParam bypass{"Bypass", false};

  private:
    // The fields above can call this although it is declared below them, since default member
    // initializers are compiled as if the class were complete.
    static constexpr fw::FloatRange lin(float lo, float hi) {
        return fw::FloatRange::linear(lo, hi);
    }
};

// [main thread] The 57 list entries (id, kind-tagged reference, empty group) in declaration order.
fw::ParamList build_param_list(SynthParams& params);

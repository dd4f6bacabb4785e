// The parameter set in engine units, once per block.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "plugin/src/dsp/synth_plugin.h"

namespace {

// Indexed by the range parameters, so the entries must keep the order of their variants; each step
// doubles the factor.
constexpr std::array<double, 5> kRangeFactor{0.25, 0.5, 1.0, 2.0, 4.0};
// Length of one arpeggiator step in beats; 1/3 and 1/6 are triplets, three and six steps to the
// beat.
constexpr std::array<double, 5> kArpStepBeats{1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0};
// Triangle is the first variant but the oscillator's code 1; Noise and Random share code 5.
constexpr std::array<std::uint8_t, 7> kControlShape{1, 0, 2, 3, 4, 5, 5};
// Beats per cycle. The 7 in synced_division is this table's last index and has to change with its
// length.
constexpr std::array<double, 8> kSyncedBeats{4.0, 2.0, 1.0, 0.75, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0};
// A floor for the divisor in engine_params. The shortest entry above, 1/6, is already longer, so
// it only matters if a much shorter one is added.
constexpr double kShortestSyncedPeriod = 1.0 / 64.0;  // beats

// An index outside a table reads as index 0.
template <class T, std::size_t N>
T lookup(const std::array<T, N>& table, std::int32_t index) {
    const auto i = static_cast<std::size_t>(index);
    return index >= 0 && i < N ? table[i] : table[0];
}

// Exact, since a double can hold every float value.
double widen(const fw::FloatParam& p) {
    return static_cast<double>(p.value());
}

}  // namespace

double SynthPlugin::synced_division(const SynthParams& p) {
    // In sync mode the rate knob's position selects the division, not its plain value, so the
    // knob's range shape does not move the steps.
    float n = p.control_rate.normalized_value();
    // NaN has to go before the conversion to an integer below, which is undefined for it.
    n = std::isnan(n) ? 0.0f : std::clamp(n, 0.0f, 1.0f);
    // 32-bit product, rounded half away from zero: 0.5 x 7 = 3.5 picks index 4.
    const auto index = static_cast<std::int32_t>(std::round(n * 7.0f));
    return lookup(kSyncedBeats, index);
}

dorv::EngineParams SynthPlugin::engine_params(const SynthParams& p, double bend, double tempo) {
    // Declared without an initializer: a field that has no default of its own is indeterminate
    // until assigned, so each new engine field needs a line here.
    dorv::EngineParams e;
    e.osc1_range = lookup(kRangeFactor, p.osc1_range.index());
    e.osc1_pitch = widen(p.osc1_pitch);
    e.osc1_width = widen(p.osc1_width);
    e.osc2_range = lookup(kRangeFactor, p.osc2_range.index());
    e.osc2_pitch = widen(p.osc2_pitch);
    e.osc2_width = widen(p.osc2_width);
    e.osc1_level = widen(p.osc1_level);
    e.osc2_level = widen(p.osc2_level);
    e.ext_level = widen(p.ext_level);
    e.noise = widen(p.noise);
    e.ring_mod = widen(p.ring_mod);
    e.ring_mod_lfo = widen(p.ring_mod_lfo);
    // Index 0 runs free at the knob's plain value; any other index follows the tempo.
    if (p.control_sync.index() == 0) {
        e.control_rate = widen(p.control_rate);
    } else {
        // Tempos of 1 BPM or less (and NaN) count as 1 BPM.
        const double bpm = tempo > 1.0 ? tempo : 1.0;
        // Beats per second divided by beats per cycle gives cycles per second: at 120 BPM with the
        // knob at 0.5, the division is 0.5 beats and the rate 2 / 0.5 = 4.
        e.control_rate = bpm / 60.0 / std::max(synced_division(p), kShortestSyncedPeriod);
    }
    e.pitch_mod = widen(p.pitch_mod);
    e.filter_mod = 6.0 * widen(p.filter_mod);  // the knob's -1..1 spans +-6 octaves
    e.filter_cutoff = widen(p.filter_cutoff);
    e.filter_resonance = widen(p.filter_resonance);
    e.filter_control = 6.0 * widen(p.filter_control);
    e.key_track = widen(p.key_track);
    e.vca_attack = widen(p.vca_attack);
    // The switch overrides the knob with infinity, a hold time that no elapsed time can reach.
    e.vca_hold =
        p.vca_hold_switch.value() ? std::numeric_limits<double>::infinity() : widen(p.vca_hold);
    e.vca_decay = widen(p.vca_decay);
    e.vca_sustain = widen(p.vca_sustain);
    e.vca_release = widen(p.vca_release);
    e.vca_repeat = widen(p.vca_repeat);
    e.vca_delay = 0.0;
    e.ctrl_attack = widen(p.ctrl_attack);
    // Hold and sustain have no parameter for this envelope and are fixed at 0, while its delay,
    // unlike the VCA's, comes from a knob.
    e.ctrl_hold = 0.0;
    e.ctrl_decay = widen(p.ctrl_decay);
    e.ctrl_sustain = 0.0;
    e.ctrl_release = widen(p.ctrl_decay);  // the control envelope falls as fast as it decays
    e.ctrl_repeat = widen(p.ctrl_repeat);
    e.ctrl_delay = widen(p.ctrl_delay);
    e.vca_level = widen(p.vca_level);
    const double g = widen(p.glide);
    // Squaring gives the short times more of the knob's travel: 0.5 gives 1.0, and full travel
    // 4.0.
    e.glide_time = g * g * 4.0;
    e.tune = widen(p.tune);
    // The wheel parameter and the incoming bend add up and are limited together before scaling:
    // 0.8 + 0.5 is cut to 1.0 and gives 2.0, so the result stays within -2..2.
    e.bend = 2.0 * std::min(std::max(widen(p.pitch_wheel) + bend, -1.0), 1.0);
    e.velocity_amount = 0.65;
    e.output_level = widen(p.output_level);
    e.super_saw = widen(p.super_saw);
    e.super_detune = widen(p.super_detune);
    e.pan = widen(p.pan);
    e.spread = widen(p.spread);
    e.arp_step = lookup(kArpStepBeats, p.arp_rate.index());
    // Index 0..3 becomes 1..4 octaves. The clamp comes before the cast because a negative index
    // would turn into a huge unsigned count.
    e.arp_octaves = static_cast<std::uint64_t>(std::clamp(p.arp_octaves.index(), 0, 3) + 1);
    e.arp_gate = widen(p.arp_gate);
    e.arp_swing = widen(p.arp_swing);
    e.arp_pattern = static_cast<std::uint8_t>(p.arp_pattern.index());
    e.arp_on = p.arp_on.value();
    e.arp_latch = p.arp_latch.value();
    e.control_wave = lookup(kControlShape, p.control_wave.index());
    // Unlike control_wave, these indices go to the engine without a table, so the order of the
    // variants is itself the engine's code: reordering them changes what is selected.
    e.osc1_wave = static_cast<std::uint8_t>(p.osc1_wave.index());
    e.osc2_wave = static_cast<std::uint8_t>(p.osc2_wave.index());
    e.filter_mode = static_cast<std::uint8_t>(p.filter_mode.index());
    e.patch_target = static_cast<std::uint8_t>(p.patch_target.index());
    e.noise_sh = p.noise_sh.value();
    e.anti_alias = p.anti_alias.value();
    e.reserved = 0;
    return e;
}

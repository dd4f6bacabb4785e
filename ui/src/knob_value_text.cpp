/*
 * Turns a knob's normalized value into the text under it. knob_value_text looks the id up in a
 * fixed table, and formula_text applies the formula found there, rounds and appends the unit. The
 * control rate goes a separate way because its text also depends on `control_sync`. The KnobText
 * methods narrow knob values to float and convert strings, then call the free functions.
 */
#include "knob_value_text.h"

#include <array>
#include <cmath>

#include "number_text.h"

namespace {

enum class Formula { semitones, glide, pitch_mod, cutoff, octaves, envelope, percent, gate, swing };

struct KnobFormula {
    std::string_view id;
    Formula formula;
};

// The size must match the list: a surplus entry does not compile, while a missing one leaves a
// zero-initialized entry with an empty id, which an empty `knob_id` would match.
constexpr std::array<KnobFormula, 31> formulas = {{
    {"pitch_wheel", Formula::semitones},
    {"tune", Formula::semitones},
    {"osc1_pitch", Formula::semitones},
    {"osc2_pitch", Formula::semitones},
    {"glide", Formula::glide},
    {"pitch_mod", Formula::pitch_mod},
    {"filter_cutoff", Formula::cutoff},
    {"filter_control", Formula::octaves},
    {"filter_mod", Formula::octaves},
    {"vca_attack", Formula::envelope},
    {"vca_decay", Formula::envelope},
    {"vca_release", Formula::envelope},
    {"ctrl_attack", Formula::envelope},
    {"ctrl_decay", Formula::envelope},
    {"osc1_level", Formula::percent},
    {"osc2_level", Formula::percent},
    {"ext_level", Formula::percent},
    {"noise", Formula::percent},
    {"lfo_variation", Formula::percent},
    {"filter_resonance", Formula::percent},
    {"key_track", Formula::percent},
    {"ring_mod", Formula::percent},
    {"ring_mod_lfo", Formula::percent},
    {"output_level", Formula::percent},
    {"vca_level", Formula::percent},
    {"osc1_width", Formula::percent},
    {"osc2_width", Formula::percent},
    {"vca_sustain_repeat", Formula::percent},
    {"ctrl_delay_repeat", Formula::percent},
    {"arp_gate", Formula::gate},
    {"arp_swing", Formula::swing},
}};

std::string with_unit(double number, std::string_view unit) {
    return number_text(number) + std::string(unit);
}

std::string formula_text(Formula formula, double v) {
    switch (formula) {
        case Formula::semitones:
            return with_unit(round_half_away(v * 24 - 12), " st");
        case Formula::glide:
            // Squaring gives the low end of the knob finer control: 0.5 is 1000 ms, 1 is 4000 ms.
            return with_unit(round_half_away(v * v * 4000), " ms");
        case Formula::pitch_mod:
            // Rounding v * 120 and then dividing by 10 keeps one decimal over a range of 0 to 12.
            return with_unit(round_half_away(v * 120) / 10, " st");
        case Formula::cutoff:
            // The offset keeps the low end at 20 Hz; v = 1 gives 20000 Hz.
            return with_unit(round_half_away(v * v * 19980 + 20), " Hz");
        case Formula::octaves:
            // v + v - 1 centres the range on the middle of the knob: 0.5 gives 0, 0.75 gives 3 and
            // 1 gives 6 octaves.
            return with_unit(round_half_away((v + v - 1) * 60) / 10, " oct");
        case Formula::envelope:
            return with_unit(round_half_away((v * 9.9995 + 0.0005) * 1000), " ms");
        case Formula::percent:
            return with_unit(round_half_away(v * 100), "%");
        case Formula::gate:
            // Runs from 5% at 0 to 100% at 1.
            return with_unit(round_half_away((v * 0.95 + 0.05) * 100), "%");
        case Formula::swing:
            return with_unit(round_half_away(v * 75), "%");
    }
    return {};
}

}  // namespace

std::string control_rate_number(float v, int control_sync) {
    double value = v;
    // Scaling by 100 around the rounding leaves two decimals; the range is 0.05 Hz at 0 to 30 Hz
    // at 1.
    if (control_sync == 0) return number_text(round_half_away((value * 29.95 + 0.05) * 100) / 100);
    // At v = 0.5, 3.5 rounds away from zero to index 4, which is 0.5 beats.
    double index = round_half_away(value * 7);
    if (!(index > 0)) index = 0;  // below 0, and NaN, count as the first entry
    // `v` is not clamped, so an index past the table must be caught before the cast and the read;
    // it shows as 0.
    if (index >= static_cast<double>(control_rate_beat_lengths.size())) return number_text(0);
    return number_text(control_rate_beat_lengths[static_cast<std::size_t>(index)]);
}

std::string control_rate_unit(int control_sync) {
    return control_sync == 0 ? " Hz" : " beats";
}

std::string knob_value_text(std::string_view knob_id, float v, int control_sync) {
    // Must be answered before the lookup: the table has no entry for this id.
    if (knob_id == "control_rate") {
        return control_rate_number(v, control_sync) + control_rate_unit(control_sync);
    }
    for (const auto& entry : formulas) {
        if (entry.id == knob_id) return formula_text(entry.formula, v);
    }
    return {};
}

QString KnobText::value_text(const QString& knob_id, double v) const {
    return QString::fromStdString(knob_value_text(knob_id.toStdString(), static_cast<float>(v)));
}

QString KnobText::control_rate_number(double v, int control_sync) const {
    // The leading :: is needed because the member of the same name hides the free function here.
    return QString::fromStdString(::control_rate_number(static_cast<float>(v), control_sync));
}

QString KnobText::control_rate_unit(int control_sync) const {
    return QString::fromStdString(::control_rate_unit(control_sync));
}

QString KnobText::number(double x) const {
    return QString::fromStdString(number_text(x));
}

double KnobText::round_half_away(double x) const {
    return ::round_half_away(x);
}

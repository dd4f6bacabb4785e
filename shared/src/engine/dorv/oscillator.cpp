#include "engine/dorv/oscillator.h"

#include <cmath>
#include <limits>

namespace dorv {

void Oscillator::reset(OscShape new_shape) {
    phase = 0.0;
    increment = 0.0;
    pulse_width = 0.5;
    shape = new_shape;
    anti_alias = false;
}

DcoStage::DcoStage(double rate) {
    set_sample_rate(rate);
}

void DcoStage::set_sample_rate(double rate) {
    sample_rate = rate > 1.0 ? rate : 1.0;
    dco1.reset(shape1);
    dco2.reset(shape2);
    stack.reset();
    // The DCO widths are set up on every stepped sample; give them their value now so that a
    // slot never runs at a width its settings do not hold.
    dco1.pulse_width = width1;
    dco2.pulse_width = width2;
    update_stack_shape();
}

void DcoStage::set_params(const EngineParams& p) {
    shape1 = shape_for_wave(p.osc1_wave);
    shape2 = shape_for_wave(p.osc2_wave);
    enh1 = wave_is_enh(p.osc1_wave);
    enh2 = wave_is_enh(p.osc2_wave);
    width1 = clamp_low_first(p.osc1_width, 0.05, 0.95);
    width2 = clamp_low_first(p.osc2_width, 0.05, 0.95);
    dco1.shape = shape1;
    dco2.shape = shape2;
    dco1.pulse_width = width1;
    dco2.pulse_width = width2;
    dco1.anti_alias = p.anti_alias;
    dco2.anti_alias = p.anti_alias;
    stack.anti_alias = p.anti_alias;

    amount = p.super_saw;
    if (amount > 0.0) {
        stack_mix = amount < 1.0 ? amount : 1.0;
        // The saws fade in one after another in slot order as the amount rises.
        const double m = 6.0 * stack_mix + 1.0;
        weights[0] = m < 1.0 ? m : 1.0;
        double total = weights[0];
        for (std::size_t j = 1; j < stack_size; ++j) {
            weights[j] = clamp_low_first(m - static_cast<double>(j), 0.0, 1.0);
            total += weights[j];
        }
        scale = total > 0.0 ? 1.0 / std::pow(total, 0.75) : 1.0;
        detune_cents = max_detune_cents * clamp_low_first(p.super_detune, 0.0, 1.0) * stack_mix;
    } else {
        stack_mix = 0.0;
        weights.fill(0.0);
        scale = 1.0;
        detune_cents = 0.0;
    }
    for (std::size_t j = 0; j < stack_size; ++j) {
        ratios[j] =
            detune_steps[j] == 0.0 ? 1.0 : std::exp2(detune_steps[j] * detune_cents / 1200.0);
    }
    update_stack_shape();
}

void DcoStage::update_stack_shape() {
    stack.set_shape(ratios, weights, sample_rate);
    // Every increment is recomputed on the next sample.
    dco_f1 = dco_f2 = stack_f1 = stack_f2 = std::numeric_limits<double>::quiet_NaN();
}

void DcoStage::start_note() {
    if (amount > 0.0) {
        stack.restart();
    }
}

}  // namespace dorv

#include "engine/dorv/envelope.h"

#include <cmath>
#include <limits>

#include "engine/dorv/saturating_cast.h"

namespace dorv {

namespace {

// Per-sample step factor that covers all but e^-5 of the distance to the target in `seconds`.
double step_coef(double seconds, double sample_rate) {
    const double t = seconds > 0.00001 ? seconds : 0.00001;
    return 1.0 - std::exp(-5.0 / (t * sample_rate));
}

}  // namespace

Envelope::Envelope(double rate) : sample_rate(1.0) {
    set_sample_rate(rate);
}

void Envelope::set_sample_rate(double rate) {
    sample_rate = rate > 1.0 ? rate : 1.0;
    set_params(attack, hold, decay, sustain, release, repeat, delay);
}

void Envelope::set_params(double attack_s, double hold_s, double decay_s, double sustain_level,
                          double release_s, double repeat_hz, double delay_s) {
    attack = clamp_low_first(attack_s, 0.0005, 10.0);
    hold = std::isfinite(hold_s) ? clamp_low_first(hold_s, 0.0, 10.0)
                                 : std::numeric_limits<double>::infinity();
    decay = clamp_low_first(decay_s, 0.0005, 10.0);
    sustain = clamp_low_first(sustain_level, 0.0, 1.0);
    release = clamp_low_first(release_s, 0.001, 10.0);
    repeat = clamp_low_first(repeat_hz, 0.0, 20.0);
    delay = clamp_low_first(delay_s, 0.0, 10.0);
    recompute();
}

void Envelope::recompute() {
    attack_coef = step_coef(attack, sample_rate);
    decay_coef = step_coef(decay, sample_rate);
    release_coef = step_coef(release, sample_rate);
    delay_samples = samples_from_seconds(delay, sample_rate);
    hold_samples = samples_from_seconds(hold, sample_rate);
    // With repeat off the count is still fixed when sustain begins; raising the rate later in
    // the same sustain then has no audible effect.
    repeat_samples =
        samples_from_seconds(1.0 / (repeat > 0.000001 ? repeat : 0.000001), sample_rate);
}

void Envelope::gate_on() {
    gate = true;
    repeat_count = 0;
    if (delay_samples > 0 && level < 0.000001) {
        delay_count = delay_samples;
        stage = EnvelopeStage::delay;
    } else {
        stage = EnvelopeStage::attack;
    }
}

void Envelope::gate_off() {
    gate = false;
    if (stage != EnvelopeStage::idle) stage = EnvelopeStage::release;
}

void Envelope::clear() {
    level = 0.0;
    delay_count = 0;
    hold_count = 0;
    repeat_count = 0;
    stage = EnvelopeStage::idle;
    gate = false;
}

}  // namespace dorv

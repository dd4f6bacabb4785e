// Envelope: the seven-stage generator (idle, delay, attack, hold, decay, sustain, release) with a
// repeat mode that re-attacks from sustain while the gate is held. Every stage is a one-pole step
// towards a target; the step factors and the stage lengths in samples depend only on the settings
// and the sample rate, so they are computed in set_params / set_sample_rate and next_sample is
// plain arithmetic.
//
// How a voice uses it: Voice::set_params calls set_params once per block; Voice::start calls
// gate_on; note-off calls gate_off; the renderer calls next_sample once per sounding sample (VCA
// envelope first) and ends the voice when it reports `finished`; voice clear calls clear().
#pragma once

#include <cstdint>

namespace dorv {

enum class EnvelopeStage : std::uint8_t { idle, delay, attack, hold, decay, sustain, release };

struct EnvelopeSample {
    double value;
    bool finished;  // true only on the sample on which a release reaches idle
};

struct Envelope {
    // Defaults of a fresh envelope (the voice template's settings before its first set_params).
    static constexpr double default_attack = 0.005;
    static constexpr double default_hold = 0.0;
    static constexpr double default_decay = 0.35;
    static constexpr double default_sustain = 0.45;
    static constexpr double default_release = 0.25;
    // Where a stage ends: an attack at attack_end or above, a decay within sustain_window of the
    // sustain level, a release below release_end.
    static constexpr double attack_end = 0.995;
    static constexpr double sustain_window = 0.001;
    static constexpr double release_end = 0.0001;

    explicit Envelope(double sample_rate = 44100.0);

    // Stores max(rate, 1) (NaN gives 1), re-applies the clamps and recomputes the step factors and
    // stage lengths. Level, counts, stage and gate stay.
    void set_sample_rate(double sample_rate);
    // Stores the clamped settings (seconds, level 0..1, repeat in Hz) and recomputes. A hold that
    // is not finite means "hold until gate_off". Level, counts, stage and gate stay, so a change
    // takes effect at once in the running stage.
    void set_params(double attack, double hold, double decay, double sustain, double release,
                    double repeat, double delay);

    // (Re)starts: a silent envelope with a delay waits, otherwise it attacks from its level.
    void gate_on();
    // Gate off; any stage but idle goes to release from the current level.
    void gate_off();
    // Level, counts, stage and gate to 0; settings stay.
    void clear();
    // One sample. Inline: it runs for two envelopes of every sounding voice per sample.
    EnvelopeSample next_sample();

    bool idle() const { return stage == EnvelopeStage::idle; }

    double sample_rate;
    double attack = default_attack;    // s, 0.0005..10
    double hold = default_hold;        // s, 0..10 or +inf
    double decay = default_decay;      // s, 0.0005..10
    double sustain = default_sustain;  // 0..1
    double release = default_release;  // s, 0.001..10
    double repeat = 0.0;               // Hz, 0..20
    double delay = 0.0;                // s, 0..10
    double attack_coef = 0.0;
    double decay_coef = 0.0;  // decay and sustain stages
    double release_coef = 0.0;
    // Stage lengths in samples, derived from the settings like the coefficients.
    std::uint64_t delay_samples = 0;
    std::uint64_t hold_samples = 0;
    std::uint64_t repeat_samples = 0;  // sustain length before a repeat
    double level = 0.0;
    std::uint64_t delay_count = 0;
    std::uint64_t hold_count = 0;
    std::uint64_t repeat_count = 0;
    EnvelopeStage stage = EnvelopeStage::idle;
    bool gate = false;

  private:
    void recompute();
};

inline EnvelopeSample Envelope::next_sample() {
    switch (stage) {
        case EnvelopeStage::idle:
            level = 0.0;
            return {0.0, false};
        case EnvelopeStage::delay:
            level = 0.0;
            if (delay_count == 0) {
                stage = EnvelopeStage::attack;
            } else {
                --delay_count;
            }
            return {0.0, false};
        case EnvelopeStage::attack:
            level += (1.0 - level) * attack_coef;
            if (level >= attack_end) {
                level = 1.0;
                if (hold > 0.0) {
                    hold_count = hold_samples;
                    stage = EnvelopeStage::hold;
                } else {
                    stage = EnvelopeStage::decay;
                }
                return {1.0, false};
            }
            return {level, false};
        case EnvelopeStage::hold:
            level = 1.0;
            if (hold_count == 0) {
                stage = EnvelopeStage::decay;
            } else {
                --hold_count;
            }
            return {1.0, false};
        case EnvelopeStage::decay: {
            level += (sustain - level) * decay_coef;
            const double distance = level - sustain;
            if (distance < sustain_window && distance > -sustain_window) {
                level = sustain;
                stage = EnvelopeStage::sustain;
                repeat_count = repeat_samples;
                return {sustain, false};
            }
            return {level, false};
        }
        case EnvelopeStage::sustain:
            level += (sustain - level) * decay_coef;
            if (gate && repeat > 0.0) {
                if (repeat_count == 0) {
                    stage = EnvelopeStage::attack;
                } else {
                    --repeat_count;
                }
            }
            return {level, false};
        case EnvelopeStage::release:
            level += (0.0 - level) * release_coef;
            if (level < release_end) {
                level = 0.0;
                stage = EnvelopeStage::idle;
                return {0.0, true};
            }
            return {level, false};
    }
    return {0.0, false};
}

}  // namespace dorv

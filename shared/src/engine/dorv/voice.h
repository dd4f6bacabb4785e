// Voice: one of the engine's 16 voices, a plain struct of oscillator, envelope, glide and filter
// states plus the voice's own copy of the block's parameters. DorvEngine allocates and renders
// voices; the values here that depend only on parameters or the note (pitch factors, the key
// tracking term, the glide coefficient) are computed in set_params / start, not per sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/dorv/engine_params.h"
#include "engine/dorv/envelope.h"
#include "engine/dorv/oscillator.h"
#include "engine/dorv/saturating_cast.h"
#include "engine/dorv/voice_filter.h"
#include "engine/dorv/white_noise.h"

namespace dorv {

struct PendingNote {
    std::uint8_t note;
    double velocity;
};

// Pitch glide: the sounding pitch (semitones, MIDI note scale) moves towards the target by a
// one-pole step when the glide time is above 0.1 ms.
struct Glide {
    static constexpr double min_time = 0.0001;

    void set_time(double seconds) {
        time = std::fmax(seconds, 0.0);  // NaN gives 0
        gliding = time > min_time;
        coef = gliding ? std::exp(-1.0 / (time * sample_rate)) : 0.0;
    }
    void set_sample_rate(double rate) {
        sample_rate = rate;
        set_time(time);
    }
    double step(double new_target) {
        target = new_target;
        current = gliding ? (target - current) * (1.0 - coef) + current : target;
        return current;
    }

    double sample_rate = 44100.0;
    double time = 0.0;
    double current = 0.0;
    double target = 0.0;
    // Derived from time and sample rate.
    bool gliding = false;
    double coef = 0.0;
};

inline double clamp01(double x) {
    return clamp_low_first(x, 0.0, 1.0);
}

struct Voice {
    explicit Voice(double rate = 44100.0)
        : dcos(rate), vca_env(rate), ctrl_env(rate), sample_rate(rate) {
        filter.set_sample_rate(rate);
        glide.set_sample_rate(rate);
    }

    void set_params(const EngineParams& p) {
        params = p;
        vca_env.set_params(p.vca_attack, p.vca_hold, p.vca_decay, p.vca_sustain, p.vca_release,
                           p.vca_repeat, p.vca_delay);
        ctrl_env.set_params(p.ctrl_attack, p.ctrl_hold, p.ctrl_decay, p.ctrl_sustain,
                            p.ctrl_release, p.ctrl_repeat, p.ctrl_delay);
        filter.mode = VoiceFilter::mode_from_param(p.filter_mode);
        dcos.set_params(p);
        glide.set_time(p.glide_time);
        pitch1_factor = std::exp2(p.osc1_pitch / 12.0);
        pitch2_factor = std::exp2(p.osc2_pitch / 12.0);
        update_key_term();
        f0_valid = false;
        noise_level = clamp01(p.noise);
        osc1_level = clamp01(p.osc1_level);
        osc2_level = clamp01(p.osc2_level);
        ext_level = clamp01(p.ext_level);
        damping = VoiceFilter::damping(p.filter_resonance);
        update_velocity_gain();
        // Without modulation (and glide) the pitch and the cutoff are the same on every sample
        // until the next parameters or note: they are worked out once, then left alone.
        pitch_static = p.pitch_mod == 0.0 && !glide.gliding;
        cutoff_static = p.filter_mod == 0.0 && p.filter_control == 0.0;
        pitch_settled = false;
        cutoff_settled = false;
    }

    // Oscillator slots, filter, envelopes and glide to the new rate; notes and flags stay.
    void set_sample_rate(double rate) {
        sample_rate = rate;
        dcos.set_sample_rate(rate);
        filter.set_sample_rate(rate);
        filter.mode = VoiceFilter::mode_from_param(params.filter_mode);
        vca_env.set_sample_rate(rate);
        ctrl_env.set_sample_rate(rate);
        glide.set_sample_rate(rate);
        pitch_static = params.pitch_mod == 0.0 && !glide.gliding;
        pitch_settled = false;
        cutoff_settled = false;
    }

    void start(std::uint8_t new_note, double new_velocity) {
        note = new_note;
        velocity = clamp01(new_velocity);
        active = true;
        glide.current = note;
        glide.target = note;
        vca_env.gate_on();
        ctrl_env.gate_on();
        dcos.start_note();
        update_key_term();
        update_velocity_gain();
        pitch_settled = false;
        cutoff_settled = false;
    }

    // Pending note none, envelopes cleared, no fade, not active.
    void clear() {
        pending_note.reset();
        vca_env.clear();
        ctrl_env.clear();
        fade_remaining = 0;
        fade_length = 0;
        active = false;
    }

    void release() {
        vca_env.gate_off();
        ctrl_env.gate_off();
    }

    bool sounding() const { return active && !vca_env.idle(); }

    DcoPair next_dco_pair(double f1, double f2) { return dcos.next(f1, f2); }

    // The base frequency 440 x 2^((pitch - 69) / 12) is recomputed only when the pitch moved.
    void set_f0(double pitch, double f0) {
        f0_pitch = pitch;
        f0_hz = f0;
        f1_hz = f0 * params.osc1_range * pitch1_factor;
        f2_hz = f0 * params.osc2_range * pitch2_factor;
        f0_valid = true;
    }

    std::optional<PendingNote> pending_note;
    DcoStage dcos;
    Envelope vca_env;
    Envelope ctrl_env;
    EngineParams params;
    std::uint32_t noise_rng = noise_seed;
    VoiceFilter filter;
    double sample_rate;
    double velocity = 0.0;
    Glide glide;
    std::uint64_t fade_remaining = 0;
    std::uint64_t fade_length = 0;
    bool active = false;
    std::uint8_t note = 60;

    // Derived from params and note.
    double pitch1_factor = 1.0;  // 2^(osc1_pitch / 12)
    double pitch2_factor = 1.0;
    double key_term = 0.0;       // (note - 60) x key_track / 12, octaves
    double velocity_gain = 1.0;  // a x velocity + (1 - a), a the velocity amount
    double noise_level = 0.0;    // the mixer levels, clamped to 0..1
    double osc1_level = 0.0;
    double osc2_level = 0.0;
    double ext_level = 0.0;
    double damping = 2.0;        // the filter's k for the resonance
    bool pitch_static = true;    // no pitch modulation, no glide
    bool cutoff_static = true;   // no cutoff modulation
    bool pitch_settled = false;  // static, and already worked out for the current note
    bool cutoff_settled = false;
    bool f0_valid = false;
    double f0_pitch = 0.0;
    double f0_hz = 0.0;
    double f1_hz = 0.0;
    double f2_hz = 0.0;

  private:
    void update_velocity_gain() {
        const double a = clamp01(params.velocity_amount);
        velocity_gain = a * velocity + (1.0 - a);
    }
    void update_key_term() {
        key_term = (static_cast<double>(note) - 60.0) * clamp01(params.key_track) / 12.0;
    }
};

}  // namespace dorv

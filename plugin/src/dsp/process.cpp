// The per-block routine: key events, host transport, engine parameters, control-oscillator
// variation and sync, then the block rendered in segments split at event offsets.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>

#include "engine/dorv/saturating_cast.h"
#include "plugin/src/dsp/synth_plugin.h"

namespace {

constexpr std::array<double, 3> kStretchBeats{8.0, 16.0, 32.0};  // lfo_every
constexpr double kShortestSyncedPeriod = 1.0 / 64.0;             // beats
constexpr float kVariationFloor = 0.001f;  // compared in 32 bits, as the knob stores it

// The host position in beats, when the transport gives one (directly, or from seconds or
// samples and its own tempo). A position that works out non-finite counts as none.
std::optional<double> host_position(const fw::Transport& t) {
    std::optional<double> beats;
    if (t.pos_beats) {
        beats = *t.pos_beats;
    } else if (t.pos_seconds && t.tempo) {
        beats = (*t.pos_seconds / 60.0) * *t.tempo;
    } else if (t.pos_samples && t.tempo) {
        const double seconds =
            static_cast<double>(*t.pos_samples) / static_cast<double>(t.sample_rate);
        beats = (seconds / 60.0) * *t.tempo;
    }
    if (beats && !std::isfinite(*beats)) return std::nullopt;
    return beats;
}

std::span<const float> from_frame(std::span<const float> input, std::size_t frame,
                                  std::size_t length) {
    if (frame >= input.size()) return {};
    return input.subspan(frame, std::min(length, input.size() - frame));
}

}  // namespace

void SynthPlugin::process(fw::OutputChannels outputs, fw::AuxInputs aux,
                          std::span<const fw::NoteEvent> events, const fw::Transport& transport) {
    if (outputs.size() < 2) return;
    const std::size_t frames = std::min(outputs[0].size(), outputs[1].size());
    const SynthParams& p = *params_;

    if (p.bypass.value()) {
        process_bypassed(outputs, events);
        return;
    }

    play_key_events();

    const std::optional<double> position = host_position(transport);
    if (transport.tempo && std::isfinite(*transport.tempo) && *transport.tempo > min_host_tempo) {
        tempo_ = *transport.tempo;
    }

    dorv::EngineParams block = engine_params(p, pitch_bend_, tempo_);
    handle_arp_switch();

    const bool follow_host = position.has_value() && transport.playing;
    const double q = follow_host ? *position : beat_clock_;
    engine_.set_transport(q, tempo_);
    engine_.set_playing(transport.playing);

    const bool synced = p.control_sync.index() != 0;
    const float variation = p.lfo_variation.value();
    if (synced && variation > kVariationFloor) {
        const auto every = static_cast<std::size_t>(std::clamp(p.lfo_every.index(), 0, 2));
        const auto k = dorv::saturating_cast<std::int64_t>(std::floor(q / kStretchBeats[every]));
        if (k != variation_block_) {
            variation_block_ = k;
            variation_factor_ = variation_multiplier(k, static_cast<double>(variation));
        }
    } else {
        variation_block_ = no_variation_block;
        variation_factor_ = 1.0;
    }
    const double period = synced_division(p) * variation_factor_;  // beats per cycle
    if (synced) {
        block.control_rate =
            (std::max(tempo_, 1.0) / 60.0) / std::max(period, kShortestSyncedPeriod);
    }

    engine_.set_params(block);
    release_unlatched();

    if (synced && follow_host) {
        // Re-align the cycle to the host's beat grid at every block.
        const double c = *position / period;
        double phase = std::fmod(c - std::trunc(c), 1.0);
        if (phase < 0.0) phase += 1.0;
        engine_.set_control_phase(phase);
    }

    if (!follow_host) {
        beat_clock_ +=
            (static_cast<double>(frames) / static_cast<double>(sample_rate_)) * tempo_ / 60.0;
    }

    std::span<const float> in_left;
    std::span<const float> in_right;
    if (!aux.empty() && !aux[0].empty()) {
        in_left = aux[0][0];
        if (aux[0].size() >= 2) in_right = aux[0][1];
    }
    const auto render = [&](std::size_t from, std::size_t to) {
        const std::size_t length = to - from;
        engine_.process_block(outputs[0].subspan(from, length), outputs[1].subspan(from, length),
                              from_frame(in_left, from, length),
                              from_frame(in_right, from, length));
    };

    // Each event takes effect at its own frame, clamped into the block and never before the
    // previous event; the frames before it are rendered first.
    std::size_t frame = 0;
    const std::size_t last_frame = frames == 0 ? 0 : frames - 1;
    for (const fw::NoteEvent& event : events) {
        const std::size_t at =
            std::max(frame, std::min(static_cast<std::size_t>(event.timing), last_frame));
        if (at > frame) render(frame, at);
        frame = at;
        dispatch(event);
    }
    if (frames > frame) render(frame, frames);

    shared_.voice_count->store(engine_.active_voices(), std::memory_order_relaxed);
}

void SynthPlugin::process_bypassed(fw::OutputChannels outputs,
                                   std::span<const fw::NoteEvent> events) {
    all_notes_off();
    // Nothing is rendered during bypass, so a release would stand still at its level and
    // resume (with a jump) when bypass ends: the voices end here instead.
    engine_.silence_voices();
    // Nothing sounds, but the pedal and the bend keep their state, so a pedal lifted during
    // bypass does not hold the keys released after it.
    for (const fw::NoteEvent& event : events) {
        if (event.kind == fw::NoteEventKind::PitchBend) set_pitch_bend(event.value);
        if (event.kind == fw::NoteEventKind::ControlChange && event.number == sustain_pedal_cc &&
            !std::isnan(event.value)) {
            handle_pedal(event.value);
        }
    }
    for (const std::span<float> channel : outputs)
        std::fill(channel.begin(), channel.end(), 0.0f);
    shared_.voice_count->store(0, std::memory_order_relaxed);
}

void SynthPlugin::play_key_events() {
    KeyEventQueue& queue = *shared_.key_events;
    {
        std::unique_lock lock(queue.mutex, std::try_to_lock);
        if (!lock.owns_lock()) return;  // the editor is appending: next block
        key_scratch_.clear();
        // Swapping hands the editor an empty vector with storage; nothing is allocated or freed.
        queue.events.swap(key_scratch_);
    }
    for (const KeyEvent& key : key_scratch_) {
        if (key.kind == 0) {
            if (std::isnan(key.velocity)) continue;
            note_on(key.note, std::clamp(static_cast<double>(key.velocity), 0.0, 1.0));
        } else if (key.kind == 1) {
            note_off(key.note);
        }
    }
    key_scratch_.clear();
}

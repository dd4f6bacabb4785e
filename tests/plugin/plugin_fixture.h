// Helpers shared by the plugin tests: a plugin with its parameter list, blocks rendered through
// SynthPlugin::process, and short-hands for events and the engine's voices.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "engine/dorv/envelope.h"
#include "framework/param_list.h"
#include "plugin/src/dsp/synth_plugin.h"

namespace plugin_test {

// `at` is the frame offset inside the block passed to run(), not a running time.
inline fw::NoteEvent note_on(std::uint8_t note, std::uint32_t at = 0, float velocity = 0.8f) {
    return {fw::NoteEventKind::NoteOn, at, 0, note, velocity};
}
inline fw::NoteEvent note_off(std::uint8_t note, std::uint32_t at = 0) {
    return {fw::NoteEventKind::NoteOff, at, 0, note, 0.0f};
}
inline fw::NoteEvent choke(std::uint8_t note, std::uint32_t at = 0) {
    return {fw::NoteEventKind::Choke, at, 0, note, 0.0f};
}
inline fw::NoteEvent cc(std::uint8_t number, float value, std::uint32_t at = 0) {
    return {fw::NoteEventKind::ControlChange, at, 0, number, value};
}
// The value is normalized with 0.5 as the centre: 0.75 reads back as a pitch_bend() of 0.5.
inline fw::NoteEvent bend(float value, std::uint32_t at = 0) {
    return {fw::NoteEventKind::PitchBend, at, 0, 0, value};
}

struct PluginFixture {
    SynthPlugin plugin;
    // The declaration order matters: this reference needs the plugin built first, and the list
    // below is built from this reference.
    SynthParams& params = *plugin.params();
    fw::ParamList list = build_param_list(params);
    std::vector<float> left, right;
    fw::Transport transport;

    PluginFixture() {
        // 4096 is the largest block announced to the plugin, so run() should stay within it.
        plugin.initialize(fw::AudioLayout{}, fw::BufferConfig{48000.0f, 4096});
        plugin.reset();
    }

    // Renders one block of `frames` frames with the given events.
    void run(std::size_t frames, std::span<const fw::NoteEvent> events = {}) {
        // Each call overwrites the previous block, so first_sound() sees the latest one only. The
        // spans are taken after assign(), which may move the storage.
        left.assign(frames, 0.0f);
        right.assign(frames, 0.0f);
        const std::array<std::span<float>, 2> out{std::span<float>(left), std::span<float>(right)};
        plugin.process(out, {}, events, transport);
    }
    // Lets a test write its events as a braced list; the list outlives the call, so a span over it
    // is enough.
    void run(std::size_t frames, std::initializer_list<fw::NoteEvent> events) {
        run(frames, std::span<const fw::NoteEvent>(events.begin(), events.size()));
    }

    // An id that is not in the list changes nothing and reports nothing.
    void set(std::string_view id, float normalized) {
        for (const auto& e : list) {
            if (e.id == id) {
                e.ref.set_normalized(normalized);
                return;
            }
        }
    }

    std::vector<std::uint8_t> held() const { return plugin.shared().held_notes->snapshot(); }
    std::uint32_t voice_count() const { return plugin.shared().voice_count->load(); }
    // Queues a key the way the on-screen keyboard does, with kind 0 for down and 1 for up. The
    // lock ends with the function; were it still held during run(), process() would leave the
    // queue for a later block.
    void press_key(std::uint8_t note, float velocity = 0.8f) {
        std::lock_guard lock(plugin.shared().key_events->mutex);
        plugin.shared().key_events->events.push_back({0, note, velocity});
    }
    void release_key(std::uint8_t note) {
        std::lock_guard lock(plugin.shared().key_events->mutex);
        plugin.shared().key_events->events.push_back({1, note, 0.0f});
    }

    // Voices sounding the note, and those of them in their release.
    int sounding(std::uint8_t note) const { return count(note, false); }
    int releasing(std::uint8_t note) const { return count(note, true); }
    int count(std::uint8_t note, bool only_release) const {
        int n = 0;
        for (std::size_t i = 0; i < dorv::DorvEngine::voice_count; ++i) {
            const auto& v = plugin.engine().voice(i);
            // A voice may still carry the number of a note that has ended, so sounding() is asked
            // as well.
            if (!v.sounding() || v.note != note) continue;
            if (!only_release || v.vca_env.stage == dorv::EnvelopeStage::release) ++n;
        }
        return n;
    }

    // Returns the block length when both channels are exactly 0 throughout, so a result equal to
    // left.size() means silence.
    std::size_t first_sound() const {
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (left[i] != 0.0f || right[i] != 0.0f) return i;
        }
        return left.size();
    }
};

}  // namespace plugin_test

// The instrument-plugin object: the voice engine, the note, pedal and transport state, and the
// cells shared with the editor. The host owns it behind its plugin lock; every call holds it.
//
// Per block: process() builds the EngineParams from the parameter set, feeds the engine its
// transport, splits the block at event offsets and renders each segment.
//
// Notes reach the engine through note_on / note_off: straight to voice allocation, or to the
// arpeggiator while arp_on is on. The sustain pedal keeps released keys in sustained_notes_;
// HeldNotes mirrors the keys the editor's keyboard shows. Nothing in process() allocates: the
// note lists hold at most 128 entries and are reserved for them, and the on-screen key events
// are taken by swapping the queue's vector with a reserved one.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/dorv/dorv_engine.h"
#include "engine/dorv/engine_params.h"
#include "framework/audio_buffer.h"
#include "framework/audio_layout.h"
#include "framework/note_event.h"
#include "framework/task_executor.h"
#include "framework/transport.h"
#include "plugin/src/editor/editor_shared.h"
#include "plugin/src/editor/kit_editor.h"
#include "plugin/src/params/synth_params.h"

class SynthPlugin {
  public:
    static constexpr std::string_view name = "Tarvex Moskel Jorl Zorp";
    static constexpr std::string_view vendor = "Tarvex Audio";
    static constexpr std::string_view version = "0.4.1";
    // The one declared layout: no main input, "Out" (2), aux input "Patch In" (2).
    static const std::vector<fw::AudioLayout>& audio_layouts();

    static constexpr double start_sample_rate = 44100.0;
    static constexpr double start_tempo = 120.0;
    // A host tempo is taken only above this (BPM).
    static constexpr double min_host_tempo = 10.0;
    static constexpr std::uint8_t sustain_pedal_cc = 64;
    static constexpr std::uint8_t all_notes_off_cc = 123;
    static constexpr std::int64_t no_variation_block = std::numeric_limits<std::int64_t>::min();

    SynthPlugin();  // every field at its start value, engine at 44,100 Hz

    const std::shared_ptr<SynthParams>& params() const { return params_; }

    // [main thread] A new editor object sharing the parameter set and the three cells.
    KitEditor editor(std::shared_ptr<fw::TaskExecutor> executor);
    // [main or audio thread] Takes the buffer configuration's sample rate; always true.
    bool initialize(const fw::AudioLayout& layout, const fw::BufferConfig& config);
    // [main or audio thread] Silences the engine, the pedal and the variation state.
    void reset();
    // [audio thread] Renders one block in place into output channels 0 and 1.
    void process(fw::OutputChannels outputs, fw::AuxInputs aux,
                 std::span<const fw::NoteEvent> events, const fw::Transport& transport);

    // [any thread] The engine's settings for one block, from the parameter set, the MIDI pitch
    // bend (-1..1) and the tempo (BPM). Pure.
    static dorv::EngineParams engine_params(const SynthParams& params, double bend, double tempo);
    // [any thread] The synced control-oscillator period in beats that the control_rate knob
    // selects (4 beats at 0 down to 1/6 beat at 1).
    static double synced_division(const SynthParams& params);
    // [any thread] The random multiplier of the control oscillator's period for one stretch of
    // beats: 1.0 unless the stretch varies (probability `amount`). Pure.
    static double variation_multiplier(std::int64_t stretch, double amount);

    // [audio thread] Note handling, also used for the on-screen keys.
    void note_on(std::uint8_t note, double velocity);
    void note_off(std::uint8_t note);
    // Releases every voice and forgets every held, sustained and arpeggiated note; the pedal
    // keeps its state.
    void all_notes_off();
    // The pedal comes up: the notes it held are released in the order their keys came up.
    void release_sustained();

    // Inspection (host, tests).
    const dorv::DorvEngine& engine() const { return engine_; }
    const EditorShared& shared() const { return shared_; }
    float sample_rate() const { return sample_rate_; }
    double pitch_bend() const { return pitch_bend_; }
    double tempo() const { return tempo_; }
    bool sustain() const { return sustain_; }
    std::span<const std::uint8_t> sustained_notes() const { return sustained_notes_; }
    std::span<const std::uint8_t> arp_pressed() const { return arp_pressed_; }
    double beat_clock() const { return beat_clock_; }
    std::int64_t variation_block() const { return variation_block_; }
    double variation_factor() const { return variation_factor_; }

  private:
    void process_bypassed(fw::OutputChannels outputs, std::span<const fw::NoteEvent> events);
    void dispatch(const fw::NoteEvent& event);
    void handle_pedal(float value);
    void set_pitch_bend(float value);
    void play_key_events();
    void handle_arp_switch();
    void release_unlatched();

    std::shared_ptr<SynthParams> params_;
    dorv::DorvEngine engine_;
    EditorShared shared_;
    std::vector<std::uint8_t> sustained_notes_;  // insertion order, no duplicates
    std::vector<std::uint8_t> arp_pressed_;      // insertion order, no duplicates
    std::vector<KeyEvent> key_scratch_;          // swapped with the editor's queue each block
    double pitch_bend_ = 0.0;
    double tempo_ = start_tempo;
    std::int64_t variation_block_ = no_variation_block;
    double variation_factor_ = 1.0;
    double beat_clock_ = 0.0;
    float sample_rate_ = static_cast<float>(start_sample_rate);
    bool sustain_ = false;
    bool prev_arp_on_ = false;
    bool prev_arp_latch_ = false;
};

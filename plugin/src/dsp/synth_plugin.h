// The instrument-plugin object: the voice engine, the note, pedal and transport state, and the
// cells shared with the editor. The host owns it behind its plugin lock; every call holds it.
//
// Per block: process() builds the EngineParams from the parameter set, feeds the engine its
// transport, splits the block at event offsets and renders each segment.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/dorv/dorv_engine.h"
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

    // Implementation details below are the plugin's own (see the .cpp files).
private:
    std::shared_ptr<SynthParams> params_;
    // ... fields are added by the plugin's implementation
};

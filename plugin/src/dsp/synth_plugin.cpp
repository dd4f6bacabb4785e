// Construction, life cycle and the editor factory of the plugin object.
#include "plugin/src/dsp/synth_plugin.h"

#include <utility>

namespace {

// Every note byte fits; the lists hold no duplicates, so they never grow past this.
constexpr std::size_t kNoteCapacity = 128;
// Key events the on-screen keyboard may queue between two blocks without growing the queue.
constexpr std::size_t kKeyEventCapacity = 1024;

}  // namespace

const std::vector<fw::AudioLayout>& SynthPlugin::audio_layouts() {
    static const std::vector<fw::AudioLayout> layouts{fw::AudioLayout{
        .main_input_channels = 0,
        .main_output_channels = 2,
        .aux_input_ports = {2},
        .aux_output_ports = {},
        .name = "Moskel Jorl Zorp",
        .main_input_name = std::nullopt,
        .main_output_name = "Out",
        .aux_input_names = {"Patch In"},
        .aux_output_names = {},
    }};
    return layouts;
}

SynthPlugin::SynthPlugin()
    : params_(std::make_shared<SynthParams>()),
      engine_(start_sample_rate),
      shared_{std::make_shared<std::atomic<std::uint32_t>>(0u), std::make_shared<HeldNotes>(),
              std::make_shared<KeyEventQueue>()} {
    sustained_notes_.reserve(kNoteCapacity);
    arp_pressed_.reserve(kNoteCapacity);
    // The audio thread swaps these two vectors every block; both keep their storage.
    key_scratch_.reserve(kKeyEventCapacity);
    shared_.key_events->events.reserve(kKeyEventCapacity);
}

KitEditor SynthPlugin::editor(std::shared_ptr<fw::TaskExecutor> executor) {
    executor.reset();  // the editor reaches the host through its own context
    return KitEditor{params_, std::make_shared<EditorShared>(shared_)};
}

bool SynthPlugin::initialize(const fw::AudioLayout& /*layout*/, const fw::BufferConfig& config) {
    // A rate the engine cannot run at leaves both at the previous rate, so the beat clock never
    // divides by zero.
    if (engine_.set_sample_rate(static_cast<double>(config.sample_rate))) {
        sample_rate_ = config.sample_rate;
    }
    engine_.reset();
    return true;
}

void SynthPlugin::reset() {
    engine_.reset();
    sustained_notes_.clear();
    sustain_ = false;
    variation_block_ = no_variation_block;
    variation_factor_ = 1.0;
    beat_clock_ = 0.0;
    shared_.voice_count->store(0, std::memory_order_relaxed);
    shared_.held_notes->clear();
}

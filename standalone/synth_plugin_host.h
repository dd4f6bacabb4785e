// The synth plugin as the host runs it.
#pragma once

#include "plugin/src/dsp/synth_plugin.h"
#include "standalone/hosted_plugin.h"

// Forwards the host's calls unchanged to a synth plugin held by value, so the plugin lives exactly
// as long as this object and callers need only the HostedPlugin interface.
class SynthPluginHost : public HostedPlugin {
  public:
    void process(fw::OutputChannels outputs, fw::AuxInputs aux,
                 std::span<const fw::NoteEvent> events, const fw::Transport& transport) override {
        plugin.process(outputs, aux, events, transport);
    }
    bool initialize(const fw::AudioLayout& layout, const fw::BufferConfig& config) override {
        return plugin.initialize(layout, config);
    }
    void reset() override { plugin.reset(); }

    SynthPlugin plugin;
};

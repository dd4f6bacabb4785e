// What the host needs of the plugin it runs: per-block processing, initialise and reset. The
// host calls all three under its plugin lock.
#pragma once

#include <span>

#include "framework/audio_buffer.h"
#include "framework/audio_layout.h"
#include "framework/note_event.h"
#include "framework/transport.h"

class HostedPlugin {
  public:
    virtual ~HostedPlugin() = default;
    // [audio thread]
    virtual void process(fw::OutputChannels outputs, fw::AuxInputs aux,
                         std::span<const fw::NoteEvent> events, const fw::Transport& transport) = 0;
    // [main or audio thread]
    virtual bool initialize(const fw::AudioLayout& layout, const fw::BufferConfig& config) = 0;
    virtual void reset() = 0;
};

// The editor-side receiver of the host's change notices (the open editor's state).
class EditorNotices {
  public:
    virtual ~EditorNotices() = default;
    // [main thread]
    virtual void param_value_changed(const std::string& id, float normalized) = 0;
    virtual void param_values_changed() = 0;
};

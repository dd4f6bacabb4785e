// What a backend's audio thread calls once per block: the plugin's processing together with the
// host's work around it.
#pragma once

#include <span>

#include "framework/audio_buffer.h"
#include "framework/note_event.h"
#include "framework/transport.h"

class BlockProcessor {
  public:
    virtual ~BlockProcessor() = default;
    // [audio thread] Allocates nothing; takes only the plugin lock.
    virtual void process_block(fw::OutputChannels outputs, fw::AuxInputs aux,
                               std::span<const fw::NoteEvent> events,
                               const fw::Transport& transport) = 0;
};

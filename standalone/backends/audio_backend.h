// An audio backend: what the run's audio thread runs. It calls the block processor once per block
// until the stop flag is set, or until its device or server goes away.
#pragma once

#include <atomic>
#include <expected>
#include <string>
#include <vector>

#include "framework/audio_buffer.h"
#include "standalone/block_processor.h"

// A backend that could not be created: a message and its chain of causes.
struct BackendError {
    std::string message;
    std::vector<std::string> causes;

    // The message followed by ": " and each cause in turn, on one line.
    std::string text() const {
        std::string out = message;
        for (const auto& cause : causes)
            out += ": " + cause;
        return out;
    }
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // [main thread] The sample rate and largest block the backend runs the plugin at.
    virtual fw::BufferConfig buffer_config() const = 0;
    // [audio thread] Returns once it finds `stop_flag` set, or early with the line that tells
    // what stopped and why when the device or the server went away.
    virtual std::expected<void, std::string> run(BlockProcessor& processor,
                                                 const std::atomic<bool>& stop_flag) = 0;
};

// Views of the audio a block processes: output channels written in place, auxiliary inputs read.
#pragma once

#include <span>

namespace fw {

using OutputChannels = std::span<const std::span<float>>;
using InputChannels = std::span<const std::span<const float>>;
using AuxInputs = std::span<const InputChannels>;

struct BufferConfig {
    float sample_rate = 48000.0f;
    unsigned max_block_size = 512;
};

}  // namespace fw

// The host transport as one block sees it.
#pragma once

#include <cstdint>
#include <optional>

namespace fw {

struct Transport {
    std::optional<double> tempo;  // beats per minute
    std::optional<double> pos_beats;
    std::optional<double> pos_seconds;
    std::optional<std::int64_t> pos_samples;
    float sample_rate = 44100.0f;
    bool playing = false;
    std::uint32_t timesig_num = 4;
    std::uint32_t timesig_denom = 4;
};

}  // namespace fw

/*
 * Allocates every channel once, in the constructor, and then hands out spans over that storage.
 * Each block starts with prepare(), which clears the samples and resets the spans without
 * allocating.
 */
#include "standalone/backends/block_buffers.h"

#include <algorithm>

BlockBuffers::BlockBuffers(const fw::AudioLayout& layout, std::uint32_t frames)
    : frames_(std::clamp<std::uint32_t>(frames, 1, kMaxFrames)) {
    outputs_.assign(layout.main_output_channels, std::vector<float>(frames_, 0.0f));
    // Auxiliary outputs follow the main ones in one flat list: a stereo main and one stereo port
    // give channels 0 to 3.
    for (auto channels : layout.aux_output_ports) {
        for (std::uint32_t c = 0; c < channels; ++c)
            outputs_.emplace_back(frames_, 0.0f);
    }
    for (auto channels : layout.aux_input_ports) {
        aux_storage_.emplace_back(channels, std::vector<float>(frames_, 0.0f));
    }
    output_views_.resize(outputs_.size());
    aux_views_.resize(aux_storage_.size());
    for (std::size_t p = 0; p < aux_storage_.size(); ++p) {
        aux_views_[p].resize(aux_storage_[p].size());
        // prepare() rewrites aux_views_ but not aux_ports_, so each inner vector has its final
        // size before a port is made from it.
        aux_ports_.emplace_back(aux_views_[p]);
    }
    prepare(frames_);
}

void BlockBuffers::prepare(std::uint32_t n) {
    n = std::min(n, frames_);
    for (std::size_t c = 0; c < outputs_.size(); ++c) {
        std::fill(outputs_[c].begin(), outputs_[c].end(), 0.0f);
        output_views_[c] = std::span<float>(outputs_[c].data(), n);
    }
    for (std::size_t p = 0; p < aux_storage_.size(); ++p) {
        for (std::size_t c = 0; c < aux_storage_[p].size(); ++c) {
            std::fill(aux_storage_[p][c].begin(), aux_storage_[p][c].end(), 0.0f);
            aux_views_[p][c] = std::span<const float>(aux_storage_[p][c].data(), n);
        }
    }
}

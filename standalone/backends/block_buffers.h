// Preallocated per-channel buffers for a backend that renders into its own memory: the layout's
// outputs and its auxiliary inputs, with the span views the block processor takes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/audio_buffer.h"
#include "framework/audio_layout.h"

class BlockBuffers {
  public:
    // Blocks longer than this are rendered in pieces, so an absurd period size cannot make the
    // host allocate gigabytes.
    static constexpr std::uint32_t kMaxFrames = 8192;

    BlockBuffers(const fw::AudioLayout& layout, std::uint32_t frames);

    std::uint32_t frames() const { return frames_; }
    std::size_t output_count() const { return outputs_.size(); }
    std::span<float> output(std::size_t channel) { return outputs_[channel]; }
    std::span<float> aux_input(std::size_t port, std::size_t channel) {
        return aux_storage_[port][channel];
    }

    // [audio thread] Zeroes every buffer and points the views at the first `n` frames.
    void prepare(std::uint32_t n);
    fw::OutputChannels outputs() const { return output_views_; }
    fw::AuxInputs aux() const { return aux_ports_; }

  private:
    std::uint32_t frames_;
    std::vector<std::vector<float>> outputs_;
    std::vector<std::vector<std::vector<float>>> aux_storage_;
    std::vector<std::span<float>> output_views_;
    std::vector<std::vector<std::span<const float>>> aux_views_;
    std::vector<fw::InputChannels> aux_ports_;
};

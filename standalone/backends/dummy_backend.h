// The dummy backend: no device, only a clock. Once per period of period_size samples, at the pace
// of the wall clock (deadlines counted from the start of the run), it runs the block processor on
// silent buffers and drops the output; a period longer than the buffers runs in pieces, each at
// the time of its first sample.
#pragma once

#include <chrono>

#include "framework/audio_layout.h"
#include "standalone/backends/audio_backend.h"
#include "standalone/standalone_options.h"

class DummyBackend : public AudioBackend {
  public:
    // A clock this far behind (or one block, a period or a piece of a longer one, when that is
    // longer) runs its blocks back to back to catch up; further behind, it starts counting again
    // from now.
    static constexpr std::chrono::milliseconds kCatchUpLimit{10};

    DummyBackend(StandaloneOptions options, fw::AudioLayout layout);

    fw::BufferConfig buffer_config() const override;
    std::expected<void, std::string> run(BlockProcessor& processor,
                                         const std::atomic<bool>& stop_flag) override;

    // period_size / sample_rate in 32-bit float, rounded to the nanosecond.
    std::chrono::nanoseconds period() const;

  private:
    StandaloneOptions options_;
    fw::AudioLayout layout_;
};

// The `wasapi` backend: the system's own audio device layer (RtAudio with ALSA on Linux) for the
// output stream and, when --input-device names one, a capture stream for "Patch In"; MIDI from the
// device named by --midi-input. The output callback runs the block processor on the device's own
// (non-interleaved) buffer.
#pragma once

#include <expected>
#include <memory>
#include <vector>

#include <boost/lockfree/spsc_queue.hpp>

#include "framework/audio_layout.h"
#include "framework/note_event.h"
#include "standalone/backends/audio_backend.h"
#include "standalone/backends/block_buffers.h"
#include "standalone/backends/native_midi.h"
#include "standalone/standalone_options.h"

class RtAudio;

// [audio thread] Pushes as many whole frames of `channels` interleaved samples as the ring has
// room for and drops the rest (an overflow); returns the frames pushed. The reader may be between
// the channels of a frame, so a partial frame would swap the channels from then on.
std::size_t push_whole_frames(boost::lockfree::spsc_queue<float>& ring, const float* samples,
                              std::size_t frames, std::size_t channels);

class NativeBackend : public AudioBackend {
  public:
    // [main thread] Resolves the audio layout first, then opens the devices the options name
    // (the default output device when none is named); an unknown name lists the devices.
    static std::expected<std::unique_ptr<NativeBackend>, BackendError> create(
        const StandaloneOptions& options);
    ~NativeBackend() override;

    fw::BufferConfig buffer_config() const override;
    std::expected<void, std::string> run(BlockProcessor& processor,
                                         const std::atomic<bool>& stop_flag) override;

  private:
    NativeBackend(StandaloneOptions options, fw::AudioLayout layout);
    std::expected<void, BackendError> open_output();
    std::expected<void, BackendError> open_input();
    // What the device layer's callbacks are handed: a stop whose streams are not ended in time
    // leaves them, and this, to the process's end, so no late callback reaches freed memory.
    struct CallbackState {
        NativeBackend* backend = nullptr;
        std::atomic<bool> stopping{false};  // the callbacks end their streams
        std::atomic<int> busy{0};           // callbacks inside the backend
    };
    static int output_callback(void* out, void* in, unsigned frames, double, unsigned status,
                               void* state);
    static int input_callback(void* out, void* in, unsigned frames, double, unsigned status,
                              void* state);
    void render(float* out, unsigned frames);

    StandaloneOptions options_;
    fw::AudioLayout layout_;
    std::unique_ptr<RtAudio> output_;
    std::unique_ptr<RtAudio> input_;
    unsigned sample_rate_ = 0;
    unsigned buffer_frames_ = 0;
    unsigned input_channels_ = 0;
    std::unique_ptr<NativeMidiInput> midi_input_;
    std::unique_ptr<NativeMidiOutput> midi_output_;
    std::atomic<BlockProcessor*> processor_{nullptr};
    std::unique_ptr<CallbackState> callbacks_;
    bool streams_left_ = false;  // a stream still held its callback when the run ended

    // Preallocated for the callback.
    std::unique_ptr<BlockBuffers> buffers_;
    std::vector<std::span<float>> output_views_;
    std::vector<fw::NoteEvent> events_;
    // Interleaved capture frames on their way from the input stream to "Patch In".
    std::unique_ptr<boost::lockfree::spsc_queue<float>> input_ring_;
    std::uint64_t counter_ = 0;
};

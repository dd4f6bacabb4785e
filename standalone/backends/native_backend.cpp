#include "standalone/backends/native_backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include "framework/logging.h"
#include "standalone/audio_layout_resolver.h"
#include "standalone/backends/denormals.h"

namespace {

// ALSA's library prints its own diagnostics to the standard error stream; the backend reports
// what matters itself.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

RtAudio::Api native_api() {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    for (auto api : {RtAudio::LINUX_ALSA, RtAudio::LINUX_PULSE, RtAudio::WINDOWS_WASAPI}) {
        if (std::find(apis.begin(), apis.end(), api) != apis.end()) return api;
    }
    return RtAudio::UNSPECIFIED;
}

struct FoundDevice {
    unsigned index = 0;
    unsigned channels = 0;
};

// The device with that name offering channels in the given direction, or the listing.
std::expected<FoundDevice, BackendError> find_device(RtAudio& audio, const std::string& name,
                                                     bool output) {
    const char* what = output ? "output device" : "input device";
    std::string listing;
    const unsigned count = audio.getDeviceCount();
    for (unsigned i = 0; i < count; ++i) {
        RtAudio::DeviceInfo info;
        try {
            info = audio.getDeviceInfo(i);
        } catch (const RtAudioError&) {
            continue;
        }
        const unsigned channels = output ? info.outputChannels : info.inputChannels;
        if (!info.probed || channels == 0) continue;
        if (info.name == name) return FoundDevice{i, channels};
        if (!listing.empty()) listing += ", ";
        listing += "'" + info.name + "'";
    }
    return std::unexpected(BackendError{
        std::string("Unknown ") + what + " '" + name + "'",
        {std::string("the available ") + what + "s are: " + (listing.empty() ? "none" : listing)}});
}

// RtAudio reports stream errors through this callback (without it, an error on its callback
// thread would be thrown there and end the program). The last error's text explains a stream
// that did not open. While the streams run, a device or server that went away shows here too:
// as an error, after which RtAudio stops the stream itself, or as a warning from its callback
// thread, after which it goes on calling the render at once, in a tight loop; an underrun or
// overrun is a warning that the device gets over.
// Never destroyed: a stream left to the process's end may still report while the process exits.
struct StreamErrors {
    std::mutex mutex;
    std::string last;
    std::string lost;  // the first error that ended running streams
};
StreamErrors& stream_errors() {
    static auto* errors = new StreamErrors;
    return *errors;
}
// What a stop leaves to the process's end, still reachable; never destroyed.
std::vector<std::shared_ptr<void>>& left_to_process_end() {
    static auto* left = new std::vector<std::shared_ptr<void>>;
    return *left;
}

std::atomic<bool> g_streams_running{false};
std::atomic<bool> g_stream_lost{false};

bool is_xrun(const std::string& text) {
    return text.ends_with("underrun.") || text.ends_with("overrun.");
}

void on_stream_error(RtAudioError::Type type, const std::string& text) {
    if (type == RtAudioError::DEBUG_WARNING) return;
    const bool warning = type == RtAudioError::WARNING;
    const bool lost =
        g_streams_running.load(std::memory_order_acquire) &&
        (!warning || (text.find("callbackEvent") != std::string::npos && !is_xrun(text)));
    if (warning && !lost) return;
    StreamErrors& errors = stream_errors();
    std::lock_guard lock(errors.mutex);
    errors.last = text;
    if (lost && !g_stream_lost.load(std::memory_order_relaxed)) {
        errors.lost = text;
        g_stream_lost.store(true, std::memory_order_release);
    }
}

// "RtApiAlsa::callbackEvent: audio write error, …" without the device layer's function name.
std::string without_origin(const std::string& text) {
    const auto colon = text.find(": ");
    if (colon != std::string::npos && text.rfind("::", colon) != std::string::npos)
        return text.substr(colon + 2);
    return text;
}

// Opens a stream; an error as the device layer words it.
std::expected<void, BackendError> open_stream(RtAudio& audio, RtAudio::StreamParameters* output,
                                              RtAudio::StreamParameters* input, unsigned rate,
                                              unsigned* frames, RtAudioCallback callback,
                                              void* user, RtAudio::StreamOptions* options,
                                              const char* what) {
    {
        std::lock_guard lock(stream_errors().mutex);
        stream_errors().last.clear();
    }
    try {
        audio.openStream(output, input, RTAUDIO_FLOAT32, rate, frames, callback, user, options,
                         &on_stream_error);
    } catch (const RtAudioError& e) {
        return std::unexpected(
            BackendError{std::string("Could not open the ") + what, {e.getMessage()}});
    }
    if (!audio.isStreamOpen()) {
        std::lock_guard lock(stream_errors().mutex);
        const std::string& last = stream_errors().last;
        return std::unexpected(BackendError{std::string("Could not open the ") + what,
                                            {last.empty() ? "unknown error" : last}});
    }
    return {};
}

std::expected<std::unique_ptr<RtAudio>, BackendError> open_device_layer() {
    try {
        auto audio = std::make_unique<RtAudio>(native_api());
        audio->showWarnings(false);
        return audio;
    } catch (const RtAudioError& e) {
        return std::unexpected(
            BackendError{"Could not open the audio device layer", {e.getMessage()}});
    }
}

std::uint32_t seconds_to_frames(float seconds, unsigned rate) {
    if (!std::isfinite(seconds) || seconds <= 0.0f) return 0;
    return static_cast<std::uint32_t>(std::min(static_cast<double>(seconds) * rate, 1e7));
}

}  // namespace

std::size_t push_whole_frames(boost::lockfree::spsc_queue<float>& ring, const float* samples,
                              std::size_t frames, std::size_t channels) {
    if (channels == 0) return 0;
    const std::size_t fit = std::min(frames, ring.write_available() / channels);
    ring.push(samples, fit * channels);
    return fit;
}

std::expected<std::unique_ptr<NativeBackend>, BackendError> NativeBackend::create(
    const StandaloneOptions& options) {
    fw::AudioLayout layout = resolve_audio_layout(options);
    snd_lib_error_set_handler(ignore_alsa_error);
    std::unique_ptr<NativeBackend> backend(new NativeBackend(options, std::move(layout)));
    if (auto ok = backend->open_output(); !ok) return std::unexpected(ok.error());
    if (options.input_device) {
        if (auto ok = backend->open_input(); !ok) return std::unexpected(ok.error());
    }
    if (options.midi_input) {
        auto midi = NativeMidiInput::open(*options.midi_input, options.midi_capacity);
        if (!midi) return std::unexpected(midi.error());
        backend->midi_input_ = std::move(*midi);
    }
    if (options.midi_output) {
        auto midi = NativeMidiOutput::open(*options.midi_output);
        if (!midi) return std::unexpected(midi.error());
        backend->midi_output_ = std::move(*midi);
    }
    return backend;
}

NativeBackend::NativeBackend(StandaloneOptions options, fw::AudioLayout layout)
    : options_(std::move(options)),
      layout_(std::move(layout)),
      callbacks_(std::make_unique<CallbackState>()) {
    callbacks_->backend = this;
    events_.resize(std::clamp<std::size_t>(options_.midi_capacity, 1, 65536));
}

NativeBackend::~NativeBackend() {
    if (streams_left_) {
        // Closing a stream joins its callback thread, which waits in the device's write; the
        // process ends right after the run, and takes the streams with it.
        auto& left = left_to_process_end();
        left.push_back(std::move(output_));
        left.push_back(std::move(input_));
        left.push_back(std::move(callbacks_));
        return;
    }
    for (auto* audio : {output_.get(), input_.get()}) {
        if (audio != nullptr && audio->isStreamOpen()) audio->closeStream();
    }
}

std::expected<void, BackendError> NativeBackend::open_output() {
    auto audio = open_device_layer();
    if (!audio) return std::unexpected(audio.error());
    output_ = std::move(*audio);
    RtAudio::StreamParameters params;
    params.nChannels = layout_.main_output_channels;
    if (options_.output_device) {
        auto device = find_device(*output_, *options_.output_device, true);
        if (!device) return std::unexpected(device.error());
        params.deviceId = device->index;
    } else {
        if (output_->getDeviceCount() == 0) {
            return std::unexpected(BackendError{"No default output device available", {}});
        }
        params.deviceId = output_->getDefaultOutputDevice();
    }
    // The command line bounds the rate to whole hertz a device can have. A period is kept
    // between a millisecond and a quarter of a second: a stop waits for the device to take the
    // period in progress, and a device layer fed far shorter periods holds its lock for seconds.
    const auto asked_rate = static_cast<unsigned>(std::lround(options_.sample_rate));
    const unsigned asked_frames =
        std::clamp(options_.period_size, std::max(asked_rate / 1000, 1u),
                   std::min(BlockBuffers::kMaxFrames, std::max(asked_rate / 4, 1u)));
    sample_rate_ = asked_rate;
    buffer_frames_ = asked_frames;
    RtAudio::StreamOptions stream_options;
    stream_options.flags = RTAUDIO_NONINTERLEAVED;
    stream_options.streamName = "Tarvex Moskel Jorl Zorp";
    if (auto ok = open_stream(*output_, &params, nullptr, sample_rate_, &buffer_frames_,
                              &NativeBackend::output_callback, callbacks_.get(), &stream_options,
                              "output stream");
        !ok) {
        return ok;
    }
    // The device may have settled on another rate or period: the plugin runs at what it gives.
    sample_rate_ = output_->getStreamSampleRate();
    // Told against what was asked: the rate as given (the device only takes whole hertz) and
    // the period the device was offered.
    if (static_cast<double>(sample_rate_) != static_cast<double>(options_.sample_rate) ||
        buffer_frames_ != asked_frames) {
        fw::log().info(
            "The output stream runs at {} Hz with blocks of {} frames (asked for {} Hz and {} "
            "frames)",
            sample_rate_, buffer_frames_, options_.sample_rate, asked_frames);
    }
    // The buffers follow the period the device gives.
    buffers_ =
        std::make_unique<BlockBuffers>(layout_, std::max(buffer_frames_, options_.period_size));
    output_views_.resize(layout_.main_output_channels);
    return {};
}

std::expected<void, BackendError> NativeBackend::open_input() {
    auto audio = open_device_layer();
    if (!audio) return std::unexpected(audio.error());
    input_ = std::move(*audio);
    auto device = find_device(*input_, *options_.input_device, false);
    if (!device) return std::unexpected(device.error());
    const std::uint32_t wanted = layout_.aux_input_ports.empty() ? 0 : layout_.aux_input_ports[0];
    input_channels_ = std::min(device->channels, wanted);
    if (input_channels_ == 0) return {};
    RtAudio::StreamParameters params;
    params.deviceId = device->index;
    params.nChannels = input_channels_;
    const std::uint32_t latency = seconds_to_frames(options_.input_latency, sample_rate_);
    const std::uint32_t capacity =
        std::max({seconds_to_frames(options_.input_capacity, sample_rate_), 2 * latency,
                  2 * buffer_frames_});
    input_ring_ = std::make_unique<boost::lockfree::spsc_queue<float>>(
        static_cast<std::size_t>(capacity) * input_channels_);
    // The latency is a head start of silence that the output side reads first.
    for (std::size_t i = 0; i < static_cast<std::size_t>(latency) * input_channels_; ++i) {
        input_ring_->push(0.0f);
    }
    unsigned frames = buffer_frames_;
    return open_stream(*input_, nullptr, &params, sample_rate_, &frames,
                       &NativeBackend::input_callback, callbacks_.get(), nullptr, "input stream");
}

fw::BufferConfig NativeBackend::buffer_config() const {
    return {static_cast<float>(sample_rate_), buffer_frames_};
}

std::expected<void, std::string> NativeBackend::run(BlockProcessor& processor,
                                                    const std::atomic<bool>& stop_flag) {
    processor_.store(&processor, std::memory_order_release);
    g_stream_lost.store(false, std::memory_order_relaxed);
    g_streams_running.store(true, std::memory_order_release);
    callbacks_->stopping.store(false);
    try {
        if (input_ && input_->isStreamOpen()) input_->startStream();
        output_->startStream();
    } catch (const RtAudioError& e) {
        fw::log().error("Could not start the audio stream: {}", e.getMessage());
    }
    while (!stop_flag.load(std::memory_order_acquire) &&
           !g_stream_lost.load(std::memory_order_acquire)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    g_streams_running.store(false, std::memory_order_release);
    // The callbacks end their streams themselves at their next call. A callback that is not
    // called again in time waits in the device's write for a server that is slow to take it (a
    // loaded machine, a period of a millisecond), and an abort from here would wait for that
    // write too: such streams are left to the process's end. The wait covers the longest period.
    callbacks_->stopping.store(true);
    while (callbacks_->busy.load() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    for (auto* audio : {output_.get(), input_.get()}) {
        try {
            while (audio != nullptr && audio->isStreamRunning() &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (audio != nullptr && audio->isStreamRunning()) streams_left_ = true;
        } catch (const RtAudioError&) {
        }
    }
    processor_.store(nullptr, std::memory_order_release);
    if (!g_stream_lost.load(std::memory_order_acquire)) return {};
    std::lock_guard lock(stream_errors().mutex);
    return std::unexpected("The audio device stopped: " + without_origin(stream_errors().lost));
}

namespace {

// Marks a callback inside the backend. Sequentially consistent with the stop's store of
// `stopping` and its reading of `busy`: a callback either sees the stop or is waited for.
class BusyScope {
  public:
    explicit BusyScope(std::atomic<int>& busy) : busy_(busy) { busy_.fetch_add(1); }
    ~BusyScope() { busy_.fetch_sub(1); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    std::atomic<int>& busy_;
};

}  // namespace

// Returning 2 makes RtAudio abort the stream from its own callback thread.
int NativeBackend::output_callback(void* out, void*, unsigned frames, double, unsigned,
                                   void* state) {
    auto& callbacks = *static_cast<CallbackState*>(state);
    const BusyScope busy(callbacks.busy);
    if (callbacks.stopping.load()) return 2;
    callbacks.backend->render(static_cast<float*>(out), frames);
    return 0;
}

int NativeBackend::input_callback(void*, void* in, unsigned frames, double, unsigned, void* state) {
    auto& callbacks = *static_cast<CallbackState*>(state);
    const BusyScope busy(callbacks.busy);
    if (callbacks.stopping.load()) return 2;
    NativeBackend& backend = *callbacks.backend;
    if (in != nullptr) {
        push_whole_frames(*backend.input_ring_, static_cast<const float*>(in), frames,
                          backend.input_channels_);
    }
    return 0;
}

void NativeBackend::render(float* out, unsigned frames) {
    flush_denormals_on_this_thread();
    BlockProcessor* processor = processor_.load(std::memory_order_acquire);
    const std::size_t channels = output_views_.size();
    if (processor == nullptr) {
        std::fill(out, out + static_cast<std::size_t>(frames) * channels, 0.0f);
        return;
    }
    fw::Transport transport;
    transport.playing = true;
    transport.tempo = options_.tempo;
    transport.sample_rate = static_cast<float>(sample_rate_);
    transport.timesig_num = options_.timesig_num;
    transport.timesig_denom = options_.timesig_denom;

    std::size_t event_count =
        midi_input_ ? midi_input_->drain(events_, NativeMidiInput::clock_ns(), frames, sample_rate_)
                    : 0;
    // The device buffer is planar: channel c starts at out + c * frames. Longer callbacks than
    // the preallocated buffers are rendered in pieces.
    unsigned done = 0;
    while (done < frames) {
        const unsigned n = std::min(frames - done, buffers_->frames());
        buffers_->prepare(n);
        for (std::size_t c = 0; c < channels; ++c) {
            output_views_[c] = std::span<float>(out + c * frames + done, n);
        }
        if (input_ring_) {
            for (unsigned f = 0; f < n; ++f) {
                for (unsigned c = 0; c < input_channels_; ++c) {
                    float sample = 0.0f;
                    input_ring_->pop(sample);  // an underflow reads silence
                    buffers_->aux_input(0, c)[f] = sample;
                }
            }
        }
        transport.pos_samples = static_cast<std::int64_t>(counter_ + done);
        processor->process_block(output_views_, buffers_->aux(),
                                 std::span(events_.data(), done == 0 ? event_count : 0), transport);
        done += n;
    }
    counter_ += frames;
}

// The dummy clock: one block per period with silent "Patch In", the transport's position counting
// up by the period, denormals flushed on its thread, the pieces of a very long period at their own
// times, and a prompt return once the stop flag is set, also in the middle of a very long period.
// Its pace is measured in bench/dummy_clock_bench.
#include "standalone/backends/dummy_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

bool denormals_flushed_here() {
#if defined(__x86_64__)
    return (_mm_getcsr() & 0x8040) == 0x8040;  // FTZ and DAZ
#else
    return true;
#endif
}

fw::AudioLayout synth_layout() {
    fw::AudioLayout layout;
    layout.main_output_channels = 2;
    layout.aux_input_ports = {2};
    return layout;
}

struct RecordingProcessor : BlockProcessor {
    std::vector<std::int64_t> positions;
    std::vector<std::size_t> lengths;
    bool patch_in_silent = true;
    bool playing = true;
    bool denormals_flushed = true;
    double tempo = 0;
    std::atomic<int> blocks{0};

    void process_block(fw::OutputChannels outputs, fw::AuxInputs aux,
                       std::span<const fw::NoteEvent> events, const fw::Transport& t) override {
        positions.push_back(t.pos_samples.value_or(-1));
        lengths.push_back(outputs.size() == 2 ? outputs[0].size() : 0);
        playing = playing && t.playing && events.empty() && !t.pos_beats && !t.pos_seconds;
        tempo = t.tempo.value_or(0);
        denormals_flushed = denormals_flushed && denormals_flushed_here();
        for (const auto& port : aux) {
            for (const auto& channel : port) {
                patch_in_silent = patch_in_silent && std::all_of(channel.begin(), channel.end(),
                                                                 [](float s) { return s == 0.0f; });
            }
        }
        // Leave noise in the outputs and the input: the next period must start silent again.
        for (auto channel : outputs)
            std::fill(channel.begin(), channel.end(), 0.5f);
        for (const auto& port : aux) {
            for (const auto& channel : port)
                const_cast<float*>(channel.data())[0] = 1.0f;
        }
        ++blocks;
    }
};

TEST(DummyBackend, PeriodOfTheDefaults) {
    DummyBackend backend(StandaloneOptions{}, synth_layout());
    // 512 / 48000 in 32-bit float is 0.010666667 s.
    EXPECT_NEAR(static_cast<double>(backend.period().count()), 10'666'667.0, 2.0);
    EXPECT_EQ(backend.buffer_config().sample_rate, 48000.0f);
    EXPECT_EQ(backend.buffer_config().max_block_size, 512u);
}

TEST(DummyBackend, BlocksAdvanceByThePeriodUntilStopped) {
    StandaloneOptions options;
    options.period_size = 64;
    options.sample_rate = 48000.0f;
    options.tempo = 133.0f;
    DummyBackend backend(options, synth_layout());
    RecordingProcessor processor;
    std::atomic<bool> stop{false};
    auto done = std::async(std::launch::async, [&] { backend.run(processor, stop); });
    while (processor.blocks < 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_GE(processor.positions.size(), 5u);
    for (std::size_t i = 0; i < processor.positions.size(); ++i) {
        EXPECT_EQ(processor.positions[i], static_cast<std::int64_t>(i * 64));
        EXPECT_EQ(processor.lengths[i], 64u);
    }
    EXPECT_TRUE(processor.patch_in_silent);
    EXPECT_TRUE(processor.playing);
    EXPECT_EQ(processor.tempo, 133.0);
    EXPECT_TRUE(processor.denormals_flushed);
}

TEST(DummyBackend, APeriodLongerThanTheBuffersIsRenderedInPieces) {
    StandaloneOptions options;
    options.period_size = 20000;
    DummyBackend backend(options, synth_layout());
    EXPECT_EQ(backend.buffer_config().max_block_size, 8192u);
    RecordingProcessor processor;
    std::atomic<bool> stop{false};
    auto done = std::async(std::launch::async, [&] { backend.run(processor, stop); });
    while (processor.blocks < 4)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const std::vector<std::size_t> lengths(processor.lengths.begin(),
                                           processor.lengths.begin() + 4);
    EXPECT_EQ(lengths, (std::vector<std::size_t>{8192, 8192, 3616, 8192}));
    EXPECT_EQ(processor.positions[3], 20000);
}

TEST(DummyBackend, StopsBetweenThePiecesOfAVeryLongPeriod) {
    StandaloneOptions options;
    options.period_size = 4294967295u;  // 524,288 pieces of 8,192 frames
    DummyBackend backend(options, synth_layout());
    RecordingProcessor processor;
    std::atomic<bool> stop{false};
    auto done = std::async(std::launch::async, [&] { backend.run(processor, stop); });
    while (processor.blocks < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    const int at_stop = processor.blocks;
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // At most the piece under way when the stop came; the whole period would take a day.
    EXPECT_LE(processor.blocks, at_stop + 1);
}

TEST(DummyBackend, ThePiecesOfAVeryLongPeriodKeepThePaceOfTheAudio) {
    StandaloneOptions options;
    options.period_size = 4294967295u;
    options.sample_rate = 48000.0f;  // one piece of 8,192 frames every 171 ms
    DummyBackend backend(options, synth_layout());
    RecordingProcessor processor;
    std::atomic<bool> stop{false};
    auto done = std::async(std::launch::async, [&] { backend.run(processor, stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // About 3 pieces; back to back they would be tens of thousands. A slow machine only makes
    // fewer.
    EXPECT_GE(processor.blocks, 1);
    EXPECT_LE(processor.blocks, 20);
}

}  // namespace

// The dummy clock's pace: seconds of audio its periods stand for per second of wall-clock time,
// over 5 s, with a block processor that does nothing (so only the clock's own timing counts).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "standalone/backends/dummy_backend.h"

namespace {

struct IdleProcessor : BlockProcessor {
    std::int64_t last_position = 0;
    std::chrono::steady_clock::time_point first_at;
    std::chrono::steady_clock::time_point last_at;
    void process_block(fw::OutputChannels, fw::AuxInputs, std::span<const fw::NoteEvent>,
                       const fw::Transport& transport) override {
        last_at = std::chrono::steady_clock::now();
        if (last_position == 0 && transport.pos_samples.value_or(0) == 0) first_at = last_at;
        last_position = transport.pos_samples.value_or(0);
    }
};

void BM_dummy_clock_pace(benchmark::State& state) {
    StandaloneOptions options;
    options.period_size = static_cast<std::uint32_t>(state.range(0));
    fw::AudioLayout layout;
    layout.main_output_channels = 2;
    layout.aux_input_ports = {2};
    double pace = 0.0;
    for (auto _ : state) {
        DummyBackend backend(options, layout);
        IdleProcessor processor;
        std::atomic<bool> stop{false};
        auto done = std::async(std::launch::async, [&] { (void)backend.run(processor, stop); });
        std::this_thread::sleep_for(std::chrono::seconds(5));
        stop = true;
        done.wait();
        const double played =
            static_cast<double>(processor.last_position) / static_cast<double>(options.sample_rate);
        pace =
            played / std::chrono::duration<double>(processor.last_at - processor.first_at).count();
    }
    state.counters["pace"] = pace;
}
BENCHMARK(BM_dummy_clock_pace)
    ->Arg(512)
    ->Arg(64)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

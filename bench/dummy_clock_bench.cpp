// The dummy clock's pace: seconds of audio its periods stand for per second of wall-clock time,
// over 5 s, with a block processor that does nothing (so only the clock's own timing counts), and
// the share of a core its thread used meanwhile. The longest period (4294967295) runs in pieces.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "standalone/backends/dummy_backend.h"

namespace {

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct IdleProcessor : BlockProcessor {
    std::int64_t last_position = 0;
    std::chrono::steady_clock::time_point first_at;
    std::chrono::steady_clock::time_point last_at;
    double first_cpu = 0.0;
    double last_cpu = 0.0;
    void process_block(fw::OutputChannels, fw::AuxInputs, std::span<const fw::NoteEvent>,
                       const fw::Transport& transport) override {
        last_at = std::chrono::steady_clock::now();
        last_cpu = thread_cpu_seconds();
        if (last_position == 0 && transport.pos_samples.value_or(0) == 0) {
            first_at = last_at;
            first_cpu = last_cpu;
        }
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
    double cpu = 0.0;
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
        const double elapsed =
            std::chrono::duration<double>(processor.last_at - processor.first_at).count();
        pace = played / elapsed;
        cpu = (processor.last_cpu - processor.first_cpu) / elapsed;
    }
    state.counters["pace"] = pace;
    state.counters["cpu"] = cpu;
}
BENCHMARK(BM_dummy_clock_pace)
    ->Arg(512)
    ->Arg(64)
    ->Arg(1)
    ->Arg(4294967295)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

// Throughput of the dorv engine: 10 s of audio at 48 kHz rendered in 512-sample blocks (64 in
// BM_default_64); BM_*_held sweep the number of held notes.
// realtime_factor = seconds of audio per second of processing; ns_per_voice_sample = processing
// time per sounding voice and sample.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/dorv/batch_math.h"
#include "engine/dorv/dorv_engine.h"

namespace {

using dorv::DorvEngine;
using dorv::EngineParams;

constexpr double rate = 48000.0;
constexpr std::size_t seconds = 10;

EngineParams heavy_patch() {
    EngineParams p;
    p.osc1_wave = 1;
    p.osc2_wave = 2;
    p.osc1_level = 0.8;
    p.osc2_level = 0.8;
    p.super_saw = 1.0;
    p.noise = 0.3;
    p.ring_mod = 0.4;
    p.filter_resonance = 0.9;
    p.filter_control = 3.0;
    p.filter_mod = 1.5;
    p.control_rate = 3.0;
    p.anti_alias = true;
    p.vca_hold = std::numeric_limits<double>::infinity();  // hold switch: full level throughout
    return p;
}

EngineParams arp_patch() {
    EngineParams p;
    p.arp_on = true;
    p.arp_step = 1.0 / 6.0;  // Q16T
    p.arp_octaves = 4;
    return p;
}

void run(benchmark::State& state, const EngineParams& params, bool arpeggio,
         std::size_t block = 512, int held = 16) {
    const std::size_t blocks = seconds * static_cast<std::size_t>(rate) / block;
    std::vector<float> left(block), right(block);
    double voice_samples = 0.0;
    double rendered = 0.0;
    for (auto _ : state) {
        DorvEngine engine(rate);
        engine.set_params(params);
        engine.set_transport(0.0, 400.0);
        const std::array<std::uint8_t, 4> chord = {48, 52, 55, 59};
        if (arpeggio) {
            for (std::uint8_t n : chord)
                engine.arp_note_on(n, 0.8);
        } else {
            for (int n = 0; n < held; ++n)
                engine.voice_note_on(static_cast<std::uint8_t>(36 + 3 * n), 0.8);
        }
        for (std::size_t b = 0; b < blocks; ++b) {
            engine.set_params(params);  // once per block, as the plugin does
            engine.process_block(left, right);
            voice_samples += static_cast<double>(engine.active_voices()) * block;
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
        }
        rendered += static_cast<double>(blocks * block) / rate;
    }
    state.counters["realtime_factor"] = benchmark::Counter(rendered, benchmark::Counter::kIsRate);
    state.counters["ns_per_voice_sample"] = benchmark::Counter(
        voice_samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices"] = voice_samples / (rendered * rate);
    state.SetLabel(dorv::batch::isa_name());
}

void BM_default(benchmark::State& state) {
    run(state, EngineParams{}, false);
}
// Small host blocks: the per-block work (parameters, pan gains) must not dominate.
void BM_default_64(benchmark::State& state) {
    run(state, EngineParams{}, false, 64);
}
void BM_heavy(benchmark::State& state) {
    run(state, heavy_patch(), false);
}
void BM_arp(benchmark::State& state) {
    run(state, arp_patch(), true);
}

// What players do: 0, 1, 4, 8 and 16 held notes (the cost should follow what sounds).
void BM_default_held(benchmark::State& state) {
    run(state, EngineParams{}, false, 512, static_cast<int>(state.range(0)));
}
void BM_heavy_held(benchmark::State& state) {
    run(state, heavy_patch(), false, 512, static_cast<int>(state.range(0)));
}

BENCHMARK(BM_default)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_default_64)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_heavy)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_arp)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The held-note counts of the sweep.
void held_counts(benchmark::internal::Benchmark* b) {
    for (int held : {0, 1, 4, 8, 16})
        b->Arg(held);
    b->Unit(benchmark::kMillisecond)->MinTime(1.0);
}
BENCHMARK(BM_default_held)->Apply(held_counts);
BENCHMARK(BM_heavy_held)->Apply(held_counts);

}  // namespace

BENCHMARK_MAIN();

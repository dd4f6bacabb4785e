// Loading large preset bank files: time, and the peak of heap memory during the load (above what
// was in use before it), against the size of the file.
//   BM_load_valid_bank        a bank of this program's states, about 50 MB
//   BM_load_truncated_bank    the same bank with its last byte cut off
//   BM_load_skipped_values    50 MB of numbers under a key the reader skips, never closed
//   BM_load_unterminated_name a preset name of 50 MB that never ends (the file is rejected)
//   BM_load_skipped_string    a string of 50 MB under a key the reader skips (the file loads)
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "large_bank.h"
#include "presets/preset_bank.h"

namespace {

std::atomic<std::size_t> heap_now{0};
std::atomic<std::size_t> heap_peak{0};

void count_in(void* p) {
    const std::size_t now = heap_now.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = heap_peak.load();
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

// Every allocation of the process is counted, the reader's and the standard containers'.
void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    count_in(p);
    return p;
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // the new above takes it from malloc
void operator delete(void* p) noexcept {
    if (!p) return;
    heap_now.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

namespace fs = std::filesystem;

constexpr std::size_t target_size = 50u << 20;

fs::path bench_file(const char* name) {
    return fs::temp_directory_path() /
           ("preset_bank_bench_" + std::to_string(::getpid()) + "_" + name + ".json");
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A bank of real states that fills about 50 MB.
const std::string& valid_bank_text() {
    static const std::string text = large_bank(target_size).to_text();
    return text;
}

void run(benchmark::State& state, const fs::path& path) {
    const auto file_size = static_cast<double>(fs::file_size(path));
    double peak = 0.0;
    std::size_t presets = 0;
    for (auto _ : state) {
        const std::size_t before = heap_now.load();
        heap_peak.store(before);
        PresetBank bank = PresetBank::load(path);
        peak = static_cast<double>(heap_peak.load() - before);
        presets = bank.presets.size();
        benchmark::DoNotOptimize(bank);
    }
    constexpr double mb = 1024.0 * 1024.0;
    state.counters["file_MB"] = file_size / mb;
    state.counters["presets"] = static_cast<double>(presets);
    state.counters["peak_MB"] = peak / mb;
    state.counters["peak_above_file_MB"] = (peak - file_size) / mb;
    state.counters["peak_per_file_byte"] = peak / file_size;
}

void BM_load_valid_bank(benchmark::State& state) {
    const fs::path path = bench_file("valid");
    write_file(path, valid_bank_text());
    run(state, path);
    fs::remove(path);
}

void BM_load_truncated_bank(benchmark::State& state) {
    const fs::path path = bench_file("truncated");
    const std::string& text = valid_bank_text();
    write_file(path, text.substr(0, text.size() - 1));
    run(state, path);
    fs::remove(path);
}

void BM_load_skipped_values(benchmark::State& state) {
    const fs::path path = bench_file("skipped");
    std::string text = "{\"presets\": [], \"other\": [";
    while (text.size() < target_size)
        text += "1,";
    write_file(path, text);
    run(state, path);
    fs::remove(path);
}

void BM_load_unterminated_name(benchmark::State& state) {
    const fs::path path = bench_file("unterminated_name");
    write_file(path, "{\"presets\": [{\"name\": \"" + std::string(target_size, 'x'));
    run(state, path);
    fs::remove(path);
}

void BM_load_skipped_string(benchmark::State& state) {
    const fs::path path = bench_file("skipped_string");
    write_file(path, "{\"other\": \"" + std::string(target_size, 'x') + "\", \"presets\": []}");
    run(state, path);
    fs::remove(path);
}

BENCHMARK(BM_load_valid_bank)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_load_truncated_bank)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_load_skipped_values)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_load_unterminated_name)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_load_skipped_string)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

#include "standalone/backends/dummy_backend.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "standalone/backends/block_buffers.h"
#include "standalone/backends/denormals.h"
#include "standalone/backends/dummy_schedule.h"

DummyBackend::DummyBackend(StandaloneOptions options, fw::AudioLayout layout)
    : options_(std::move(options)), layout_(std::move(layout)) {}

fw::BufferConfig DummyBackend::buffer_config() const {
    return {options_.sample_rate, std::min(options_.period_size, BlockBuffers::kMaxFrames)};
}

std::chrono::nanoseconds DummyBackend::period() const {
    const float seconds = static_cast<float>(options_.period_size) / options_.sample_rate;
    return std::chrono::nanoseconds(std::llround(static_cast<double>(seconds) * 1e9));
}

std::expected<void, std::string> DummyBackend::run(BlockProcessor& processor,
                                                   const std::atomic<bool>& stop_flag) {
    using Clock = DummySchedule::Clock;
    flush_denormals_on_this_thread();
    const auto period_length = period();
    BlockBuffers buffers(layout_, options_.period_size);
    // How far behind the clock may fall and still catch up with blocks run back to back; past
    // that (a stall of the machine) it counts again from now instead of bursting. A block is a
    // period, or a piece of a period longer than the buffers.
    const auto block_length =
        std::min(period_length, DummySchedule::length_of(buffers.frames(), options_.sample_rate));
    const auto catch_up_limit = std::max<Clock::duration>(block_length, kCatchUpLimit);
    std::uint64_t counter = 0;
    fw::Transport transport;
    transport.playing = true;
    transport.tempo = options_.tempo;
    transport.sample_rate = options_.sample_rate;
    transport.timesig_num = options_.timesig_num;
    transport.timesig_denom = options_.timesig_denom;

    // Deadlines count from the start of the run, so the wake-ups' lateness does not add up.
    DummySchedule schedule(Clock::now(), period_length, options_.sample_rate, catch_up_limit);
    // Sleeps until `due` in slices, so that a very long wait still notices the stop soon; a
    // moment already passed gets a zero-length sleep instead.
    const auto wait_until = [&](Clock::time_point due) {
        if (schedule.passed(due, Clock::now())) {
            std::this_thread::yield();
            return;
        }
        while (Clock::now() < due && !stop_flag.load(std::memory_order_acquire)) {
            std::this_thread::sleep_until(
                std::min(due, Clock::now() + std::chrono::milliseconds(50)));
        }
    };
    for (;;) {
        if (stop_flag.load(std::memory_order_acquire)) return {};
        // One block per period; a period longer than the buffers is rendered in pieces, each at
        // its own time, and the stop is read before each piece.
        std::uint32_t done = 0;
        while (done < options_.period_size) {
            if (done > 0) wait_until(schedule.piece_due(done));
            if (stop_flag.load(std::memory_order_acquire)) return {};
            const std::uint32_t n = std::min(options_.period_size - done, buffers.frames());
            buffers.prepare(n);
            transport.pos_samples = static_cast<std::int64_t>(counter + done);
            processor.process_block(buffers.outputs(), buffers.aux(), {}, transport);
            done += n;
        }
        counter += options_.period_size;
        wait_until(schedule.period_end());
        schedule.next_period();
    }
}

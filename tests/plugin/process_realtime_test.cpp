// Real-time rules of the per-block routine: no allocation after the first block, and bounded,
// finite output for any block size, event stream and parameter change.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "plugin_fixture.h"

namespace {
// Constant-initialized, so it is valid even for allocations made while other static objects are
// being constructed. Atomic because any thread may allocate.
std::atomic<long> g_allocations{0};
}  // namespace

// Counts every allocation of the test process; the tests compare the count around process().
void* operator new(std::size_t size) {
    // Relaxed order is enough, since only the total matters and nothing else is published through
    // it.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, but operator new must return a usable pointer or throw, so an
    // empty request asks for 1 byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Forwards to the single-object form, so an array is counted once.
    return operator new(size);
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // the new above takes it from malloc
// Memory now comes from malloc, so each delete form, the sized ones included, has to hand it to
// free. Frees are not counted.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using namespace plugin_test;

// A random block: up to 8 events of every kind (malformed ones included) at random offsets.
struct EventMaker {
    // The fixed seed repeats the same event stream on each run, so a failure can be reproduced.
    std::mt19937 rng{1234};
    std::vector<fw::NoteEvent> events;

    // Room for more than the 8 events make() can add, so the storage is not reallocated between
    // blocks.
    EventMaker() { events.reserve(16); }

    // Replaces the previous block's events. Timings are drawn independently and left unsorted, so
    // later entries may carry earlier offsets.
    void make(std::size_t frames) {
        events.clear();
        const int count = std::uniform_int_distribution<int>(0, 8)(rng);
        for (int i = 0; i < count; ++i) {
            fw::NoteEvent e;
            const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            // Runs up to 8 frames past the end, so some events lie outside the block, and a block
            // of 0 frames gets offsets from 0 to 8.
            e.timing = std::uniform_int_distribution<std::uint32_t>(
                0, static_cast<std::uint32_t>(frames + 8))(rng);
            e.number = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(36, 96)(rng));
            e.value = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
            switch (kind) {
                case 0:
                case 1:
                case 2:
                    e.kind = fw::NoteEventKind::NoteOn;
                    break;
                case 3:
                case 4:
                    e.kind = fw::NoteEventKind::NoteOff;
                    break;
                case 5:
                    e.kind = fw::NoteEventKind::Choke;
                    break;
                case 6:
                    e.kind = fw::NoteEventKind::PitchBend;
                    break;
                case 7:
                    e.kind = fw::NoteEventKind::ControlChange;
                    // The value drawn above is kept, so the pedal goes down (0.5 and up) about as
                    // often as it goes up.
                    e.number = 64;
                    break;
                case 8:
                    e.kind = fw::NoteEventKind::ControlChange;
                    // 123 is all notes off; 200 lies outside the MIDI controller range of 0 to
                    // 127.
                    e.number = static_cast<std::uint8_t>(rng() % 2 ? 123 : 200);
                    break;
                default:
                    e.kind = fw::NoteEventKind::NoteOn;  // malformed
                    e.number = static_cast<std::uint8_t>(128 + rng() % 128);
                    e.value = std::numeric_limits<float>::quiet_NaN();
                    break;
            }
            events.push_back(e);
        }
    }
};

// The parameter changes the editor may queue between blocks: any parameter to any value.
void random_change(PluginFixture& f, std::mt19937& rng, bool allow_bypass) {
    // The value range goes 0.1 beyond both ends of 0..1, so out-of-range input is exercised too.
    const auto& e = f.list[rng() % f.list.size()];
    if (!allow_bypass && e.id == "bypass") return;
    e.ref.set_normalized(std::uniform_real_distribution<float>(-0.1f, 1.1f)(rng));
}

TEST(ProcessRealtime, NoAllocationAfterTheFirstBlock) {
    PluginFixture f;
    std::mt19937 rng(99);
    EventMaker maker;
    const std::size_t max_frames = 4096;
    // The buffers are allocated up front at the largest size, and each block takes a span of the
    // length it needs.
    std::vector<float> left(max_frames), right(max_frames);
    const std::array<std::span<float>, 2> full{std::span<float>(left), std::span<float>(right)};
    f.transport.tempo = 128.0;
    f.transport.playing = true;
    f.params.arp_rate.set_index(4);
    f.plugin.process(full, {}, {}, f.transport);  // the first block may set things up

    long during = 0;
    for (int block = 0; block < 1000; ++block) {
        // Includes 0, so empty blocks that still carry events are covered.
        const std::size_t frames = std::uniform_int_distribution<std::size_t>(0, 1024)(rng);
        maker.make(frames);
        if (block % 7 == 0) f.press_key(static_cast<std::uint8_t>(48 + rng() % 24));
        if (block % 11 == 0) f.release_key(static_cast<std::uint8_t>(48 + rng() % 24));
        if (block % 5 == 0) random_change(f, rng, true);
        // Comes after the random change, which may have switched bypass on; without it the rest of
        // the run could stay bypassed and test little.
        if (block % 200 == 0) f.params.bypass.set_value(false);
        if (block % 50 == 0) {
            // Block 50 jumps to beat 25. The position then stands still for 50 blocks while
            // playing or stopped, so the plugin sees a host that repeats itself as well.
            f.transport.pos_beats = block * 0.5;  // jumps, playing and stopping
            f.transport.playing = !f.transport.playing;
        }
        // Set on every block, overriding any random change to the same parameters. The arpeggiator
        // switches every 150 blocks and the sync every 200, so the run passes through their
        // combinations.
        f.params.arp_on.set_value(block % 300 < 150);
        f.params.control_sync.set_index(block % 400 < 200 ? 1 : 0);
        f.params.lfo_variation.set_plain(0.7f);
        const std::array<std::span<float>, 2> out{std::span<float>(left.data(), frames),
                                                  std::span<float>(right.data(), frames)};
        // Read only now, because queuing keys and making events above may allocate; the difference
        // covers process() alone.
        const long before = g_allocations.load();
        f.plugin.process(out, {}, maker.events, f.transport);
        during += g_allocations.load() - before;
    }
    EXPECT_EQ(during, 0);
    EXPECT_GT(g_allocations.load(), 0);  // the counter is live
}

TEST(ProcessRealtime, AnyBlockSizeStaysFiniteAndWithinUnity) {
    PluginFixture f;
    std::mt19937 rng(7);
    EventMaker maker;
    std::vector<float> left(4096), right(4096), in(4096);
    // A full-scale sine of about 76 Hz at 48 kHz. Each block reads it from the start again, so the
    // input also jumps at block edges.
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(0.01f * float(i));
    const std::array<std::span<const float>, 2> patch{std::span<const float>(in),
                                                      std::span<const float>(in)};
    const std::array<fw::InputChannels, 1> aux{fw::InputChannels(patch)};
    f.transport.playing = true;
    f.transport.tempo = 140.0;
    // Loud settings first, then random changes on top.
    f.params.osc1_level.set_plain(1.0f);
    f.params.osc2_level.set_plain(1.0f);
    f.params.noise.set_plain(1.0f);
    f.params.ext_level.set_plain(1.0f);
    f.params.filter_resonance.set_plain(1.0f);
    f.params.output_level.set_plain(1.0f);
    f.params.super_saw.set_plain(1.0f);
    for (int block = 0; block < 300; ++block) {
        const std::size_t frames = std::uniform_int_distribution<std::size_t>(1, 4096)(rng);
        maker.make(frames);
        for (int i = 0; i < 3; ++i)
            random_change(f, rng, false);
        if (block % 3 == 0) f.press_key(static_cast<std::uint8_t>(rng() % 128));
        if (block % 4 == 0) f.release_key(static_cast<std::uint8_t>(rng() % 128));
        const std::array<std::span<float>, 2> out{std::span<float>(left.data(), frames),
                                                  std::span<float>(right.data(), frames)};
        f.plugin.process(out, aux, maker.events, f.transport);
        for (std::size_t i = 0; i < frames; ++i) {
            // ASSERT stops at the first bad frame, which names the block and frame where it began
            // instead of printing thousands of failures.
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]))
                << "block " << block << " frame " << i;
            ASSERT_LE(std::fabs(left[i]), 1.0f) << "block " << block << " frame " << i;
            ASSERT_LE(std::fabs(right[i]), 1.0f) << "block " << block << " frame " << i;
        }
        // Holds however many keys the random events and the queue have pressed.
        ASSERT_LE(f.voice_count(), 16u);
    }
}

}  // namespace

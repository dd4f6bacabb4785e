// The output of a few sounding voices, of voices sounding in high slots and of silence between
// notes, bit for bit as recorded: a voice that does not sound must cost nothing and change
// nothing, while the control path (control oscillator, sample-and-hold, noise generator, the
// arpeggiator's clock) keeps running through the silence.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "engine/dorv/batch_math.h"
#include "engine/dorv/dorv_engine.h"
#include "engine_fixture.h"

namespace dorv {
namespace {

constexpr double rate = 48000.0;

// Keys down, then keys up, then `samples` rendered in blocks of random sizes.
struct Step {
    std::vector<std::uint8_t> down;
    std::vector<std::uint8_t> up;
    std::size_t samples;
};

std::uint64_t fnv1a(std::uint64_t h, float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        h ^= (bits >> (8 * i)) & 0xffu;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::uint64_t play(const EngineParams& p, const std::vector<Step>& steps, bool arpeggio,
                   bool patch_input) {
    DorvEngine engine(rate);
    engine.set_params(p);
    engine.set_transport(0.0, 180.0);
    std::mt19937 rng(11);
    std::vector<float> l(700), r(700), in(700);
    std::uint64_t h = 0xcbf29ce484222325ull;
    double phase = 0.0;
    for (const Step& s : steps) {
        for (std::uint8_t n : s.down) {
            if (arpeggio) {
                engine.arp_note_on(n, 0.8);
            } else {
                engine.voice_note_on(n, 0.3 + 0.01 * n);
            }
        }
        for (std::uint8_t n : s.up) {
            if (arpeggio) {
                engine.arp_key_up(n);
            } else {
                engine.note_off(n);
            }
        }
        for (std::size_t done = 0; done < s.samples;) {
            const std::size_t len = std::min<std::size_t>(1 + rng() % 700, s.samples - done);
            for (std::size_t i = 0; i < len; ++i) {
                phase += 0.013;
                phase -= phase >= 1.0 ? 1.0 : 0.0;
                in[i] = patch_input ? static_cast<float>(phase - 0.5) : 0.0f;
            }
            engine.set_params(p);
            engine.process_block({l.data(), len}, {r.data(), len}, {in.data(), len},
                                 {in.data(), len});
            for (std::size_t i = 0; i < len; ++i)
                h = fnv1a(fnv1a(h, l[i]), r[i]);
            done += len;
        }
    }
    return h;
}

TEST(SparseVoices, OutputBitsAsRecorded) {
    // The bits were recorded with the avx2 kernels. The kernel sets of other processors round a
    // few exp2, tan and tanh results differently in the last bit (sse2 has no fused
    // multiply-add), so their bits are their own.
    if (std::string_view(batch::isa_name()) != "avx2")
        GTEST_SKIP() << "recorded with the avx2 kernels; this processor runs " << batch::isa_name();
    EngineParams plain;
    plain.vca_release = 0.05;
    EngineParams heavy = test::heavy_patch();
    heavy.vca_release = 0.05;
    // Per-voice paths: an Enh wave and a sine, sample-and-hold noise, pitch modulation by a
    // random step, the patch input in DCO 2's place.
    EngineParams own;
    own.osc1_wave = 3;
    own.osc2_wave = 0;
    own.noise = 0.5;
    own.noise_sh = true;
    own.control_wave = 5;
    own.control_rate = 9.0;
    own.pitch_mod = 0.5;
    own.patch_target = 2;
    own.vca_release = 0.05;
    own.pan = 0.2;
    own.spread = 0.8;
    EngineParams arp;
    arp.arp_on = true;
    arp.arp_step = 0.25;
    arp.vca_release = 0.01;
    arp.noise = 0.2;

    // Super saw below 1 beside the DCOs (saw and pulse, band-limited edges or not, noise, ring
    // modulation), and the super saw under pitch modulation and glide.
    EngineParams blend_edges;
    blend_edges.super_saw = 0.4;
    blend_edges.anti_alias = true;
    blend_edges.noise = 0.3;
    blend_edges.ring_mod = 0.4;
    blend_edges.vca_release = 0.05;
    EngineParams blend_plain;
    blend_plain.super_saw = 0.4;
    blend_plain.osc1_wave = 2;
    blend_plain.osc2_wave = 1;
    blend_plain.osc1_width = 0.3;
    blend_plain.ring_mod_lfo = 0.5;
    blend_plain.filter_mod = 1.5;
    blend_plain.vca_release = 0.05;
    EngineParams blend_moving;
    blend_moving.super_saw = 0.75;
    blend_moving.super_detune = 0.8;
    blend_moving.anti_alias = true;
    blend_moving.pitch_mod = 0.4;
    blend_moving.control_rate = 6.0;
    blend_moving.glide_time = 0.03;
    blend_moving.vca_release = 0.05;
    EngineParams stack_moving = heavy;
    stack_moving.pitch_mod = 0.3;
    stack_moving.ring_mod_lfo = 0.3;
    EngineParams stack_gliding;
    stack_gliding.super_saw = 1.0;
    stack_gliding.glide_time = 0.05;
    stack_gliding.noise = 0.2;
    stack_gliding.vca_release = 0.05;
    EngineParams arp_blend = blend_moving;
    arp_blend.arp_on = true;
    arp_blend.arp_latch = true;

    std::vector<std::uint8_t> all;
    for (std::uint8_t n = 40; n < 56; ++n)
        all.push_back(n);
    const std::vector<std::uint8_t> low13(all.begin(), all.begin() + 13);
    // One note, silence, three notes, silence.
    const std::vector<Step> few = {
        {{60}, {}, 9000}, {{}, {60}, 20000}, {{62, 65, 69}, {}, 9000}, {{}, {62, 65, 69}, 30000}};
    // All 16 voices, then only the three highest slots go on; then new notes take low slots
    // beside them, and a chord beyond 16 steals.
    const std::vector<Step> high = {
        {all, {}, 4000},
        {{}, low13, 12000},
        {{70, 72}, {}, 6000},
        {{74, 76, 77, 79, 81, 83, 84, 86, 88, 89, 91, 93}, {}, 3000},
        {{}, all, 2000},
        {{}, {70, 72, 74, 76, 77, 79, 81, 83, 84, 86, 88, 89, 91, 93}, 24000}};
    // Four voices, one in each group of four slots; two more join in the lowest free slots.
    const std::vector<std::uint8_t> spread_out = {41, 42, 43, 44, 46, 47, 48, 49, 51, 52, 53, 54};
    const std::vector<Step> spread = {{all, {}, 3000},
                                      {{}, spread_out, 12000},
                                      {{60, 61}, {}, 6000},
                                      {{}, all, 1000},
                                      {{}, {60, 61}, 9000}};
    struct Case {
        const char* name;
        const EngineParams& params;
        const std::vector<Step>& steps;
        bool arpeggio;
        bool patch_input;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"few voices, default", plain, few, false, false, 0xd51a4e9880e01899ull},
        {"few voices, heavy", heavy, few, false, true, 0x9bcef45d935370f1ull},
        {"few voices, per-voice paths", own, few, false, true, 0x15f1e13c298001b0ull},
        {"high slots, default", plain, high, false, false, 0x4149dad467fc2f71ull},
        {"high slots, heavy", heavy, high, false, true, 0xfda4f788430c2a25ull},
        {"high slots, per-voice paths", own, high, false, true, 0x5cef78ea55c84a0eull},
        {"spread slots, default", plain, spread, false, false, 0x33e26ee6dc3bdb85ull},
        {"spread slots, heavy", heavy, spread, false, true, 0xdb51e4b10c073cf1ull},
        {"spread slots, per-voice paths", own, spread, false, true, 0xb43c58298aab4dddull},
        // Keys up with the latch off: the arpeggio stops, then starts again from silence.
        {"arpeggio with pauses", arp, few, true, false, 0xc67fb4ecec469e7dull},
        {"few voices, super saw blended, edges", blend_edges, few, false, true,
         0x14699461a36953cdull},
        {"high slots, super saw blended, edges", blend_edges, high, false, true,
         0xcdafd05afa45ff45ull},
        {"spread slots, super saw blended, plain", blend_plain, spread, false, false,
         0xdeae9d3242454b55ull},
        {"high slots, super saw blended, plain", blend_plain, high, false, true,
         0xf8707f031d857351ull},
        {"few voices, super saw blended, moving", blend_moving, few, false, false,
         0x52551075a291b62dull},
        {"high slots, super saw blended, moving", blend_moving, high, false, false,
         0x3cfd58eb35b3fb55ull},
        {"high slots, super saw moving", stack_moving, high, false, true, 0xa9c396fa99514e31ull},
        {"spread slots, super saw moving", stack_moving, spread, false, false,
         0xa6b54df36db75c39ull},
        {"high slots, super saw gliding", stack_gliding, high, false, false, 0x91fdbb572e544e91ull},
        {"latched arpeggio, super saw blended, moving", arp_blend, few, true, false,
         0x26882832f49f7fa9ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(play(c.params, c.steps, c.arpeggio, c.patch_input), c.hash) << c.name;
}

}  // namespace
}  // namespace dorv

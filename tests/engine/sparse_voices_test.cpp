// The output of a few sounding voices, of voices sounding in high slots and of silence between
// notes, bit for bit as recorded: a voice that does not sound must cost nothing and change
// nothing, while the control path (control oscillator, sample-and-hold, noise generator, the
// arpeggiator's clock) keeps running through the silence.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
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
    // Sines and Enh waves as lanes: the shapes on either DCO, band-limited edges under the Enh
    // shaper, noise in the mix, ring modulation, moving pitch and cutoff.
    EngineParams sines;
    sines.osc1_wave = 0;
    sines.osc2_wave = 0;
    sines.osc2_range = 0.5;
    sines.vca_release = 0.05;
    EngineParams sine_arp = sines;
    sine_arp.arp_on = true;
    sine_arp.vca_release = 0.01;
    sine_arp.noise = 0.2;
    EngineParams sine_pulse;
    sine_pulse.osc1_wave = 0;
    sine_pulse.osc2_wave = 2;
    sine_pulse.anti_alias = true;
    sine_pulse.ring_mod = 0.3;
    sine_pulse.pitch_mod = 0.3;
    sine_pulse.control_rate = 6.0;
    sine_pulse.vca_release = 0.05;
    EngineParams enh_saw;
    enh_saw.osc1_wave = 3;
    enh_saw.osc2_wave = 1;
    enh_saw.osc2_pitch = 7.0;
    enh_saw.anti_alias = true;
    enh_saw.vca_release = 0.05;
    EngineParams enh_enh;
    enh_enh.osc1_wave = 3;
    enh_enh.osc2_wave = 3;
    enh_enh.osc1_level = 1.0;
    enh_enh.noise = 0.02;
    enh_enh.anti_alias = true;
    enh_enh.filter_control = 3.0;
    enh_enh.vca_release = 0.05;
    EngineParams pulse_enh;
    pulse_enh.osc1_wave = 2;
    pulse_enh.osc2_wave = 3;
    pulse_enh.osc1_width = 0.3;
    pulse_enh.filter_mod = 2.0;
    pulse_enh.control_rate = 4.0;
    pulse_enh.ring_mod_lfo = 0.4;
    pulse_enh.vca_release = 0.05;
    EngineParams arp;
    arp.arp_on = true;
    arp.arp_step = 0.25;
    arp.vca_release = 0.01;
    arp.noise = 0.2;
    // Envelopes that change stage within a few samples: attack, hold and decay of a pluck.
    EngineParams pluck;
    pluck.vca_attack = 0.0005;
    pluck.vca_hold = 0.002;
    pluck.vca_decay = 0.004;
    pluck.vca_sustain = 0.3;
    pluck.vca_release = 0.003;
    pluck.ctrl_attack = 0.001;
    pluck.ctrl_decay = 0.003;
    pluck.ctrl_sustain = 0.2;
    pluck.ctrl_release = 0.002;
    pluck.filter_control = 3.0;
    // Counted stages: delays before the attacks and repeats while the keys are held.
    EngineParams counted;
    counted.vca_attack = 0.002;
    counted.vca_decay = 0.01;
    counted.vca_sustain = 0.6;
    counted.vca_repeat = 20.0;
    counted.vca_delay = 0.003;
    counted.vca_release = 0.02;
    counted.ctrl_repeat = 13.0;
    counted.ctrl_delay = 0.0015;
    counted.ctrl_hold = 0.001;
    counted.filter_control = 2.0;
    // The VCA holds full level until note-off.
    EngineParams held;
    held.vca_attack = 0.001;
    held.vca_hold = std::numeric_limits<double>::infinity();
    held.vca_release = 0.01;
    held.ctrl_hold = 0.004;
    held.ctrl_decay = 0.005;
    // An arpeggio of short steps with short envelopes.
    EngineParams arp_short = pluck;
    arp_short.arp_on = true;
    arp_short.arp_step = 0.0625;
    arp_short.arp_gate = 0.3;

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
    // The super saw beside sines and Enh waves: alone under the Enh shaper, blended below 1
    // with a sine or an Enh wave, at a steady and a moving pitch.
    EngineParams stack_enh;
    stack_enh.super_saw = 1.0;
    stack_enh.osc1_wave = 3;
    stack_enh.osc2_wave = 1;
    stack_enh.anti_alias = true;
    stack_enh.vca_release = 0.05;
    EngineParams blend_enh;
    blend_enh.super_saw = 0.5;
    blend_enh.osc1_wave = 2;
    blend_enh.osc2_wave = 3;
    blend_enh.osc1_width = 0.3;
    blend_enh.pitch_mod = 0.3;
    blend_enh.control_rate = 5.0;
    blend_enh.vca_release = 0.05;
    EngineParams blend_sine;
    blend_sine.super_saw = 0.6;
    blend_sine.osc1_wave = 0;
    blend_sine.osc2_wave = 1;
    blend_sine.noise = 0.2;
    blend_sine.ring_mod = 0.3;
    blend_sine.anti_alias = true;
    blend_sine.vca_release = 0.05;
    EngineParams blend_sine_enh;
    blend_sine_enh.super_saw = 0.3;
    blend_sine_enh.super_detune = 0.7;
    blend_sine_enh.osc1_wave = 0;
    blend_sine_enh.osc2_wave = 3;
    blend_sine_enh.glide_time = 0.03;
    blend_sine_enh.filter_mod = 1.0;
    blend_sine_enh.vca_release = 0.05;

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
        {"high slots, sine and sine", sines, high, false, false, 0x84a26a6b38373c79ull},
        {"spread slots, sine and sine", sines, spread, false, false, 0xac4ee91b162d61bdull},
        {"high slots, sine and pulse", sine_pulse, high, false, true, 0xcbe12072f699d321ull},
        {"spread slots, sine and pulse", sine_pulse, spread, false, false, 0x2733318f2ada6a0dull},
        {"high slots, Enh and saw", enh_saw, high, false, false, 0x0460feed66240125ull},
        {"few voices, Enh and saw", enh_saw, few, false, true, 0x8a93f66a9f278a91ull},
        {"high slots, Enh and Enh with noise", enh_enh, high, false, false, 0x3781c2345eb1fb91ull},
        {"spread slots, Enh and Enh with noise", enh_enh, spread, false, true,
         0xa11c562267aa33adull},
        {"high slots, pulse and Enh", pulse_enh, high, false, false, 0x7194419134e7fd85ull},
        {"spread slots, pulse and Enh", pulse_enh, spread, false, false, 0xdb06bd1b5ad10da5ull},
        {"arpeggio of sines", sine_arp, few, true, false, 0xd6d28064dd5d8205ull},
        // Keys up with the latch off: the arpeggio stops, then starts again from silence.
        {"arpeggio with pauses", arp, few, true, false, 0xc67fb4ecec469e7dull},
        {"short stages, few voices", pluck, few, false, false, 0xfe13e1411122bafdull},
        {"short stages, steals", pluck, high, false, false, 0xb7f5c59501f440ddull},
        {"delays and repeats, few voices", counted, few, false, false, 0x33b963af6874e9b9ull},
        {"delays and repeats, steals", counted, high, false, false, 0x36c53a3c82b52155ull},
        {"hold until note-off", held, spread, false, false, 0x10818297c81cd479ull},
        {"arpeggio of short steps", arp_short, few, true, false, 0x276882111cb44b5dull},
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
        {"high slots, super saw under the Enh shaper", stack_enh, high, false, true,
         0x2b6de66cfe351841ull},
        {"few voices, super saw under the Enh shaper", stack_enh, few, false, false,
         0x058bed96ee368bc9ull},
        {"spread slots, super saw blended with Enh, moving", blend_enh, spread, false, false,
         0xcbf35774f16f5539ull},
        {"high slots, super saw blended with Enh, moving", blend_enh, high, false, true,
         0x22039e04abd20a11ull},
        {"high slots, super saw blended with a sine", blend_sine, high, false, false,
         0xddb044a972996229ull},
        {"few voices, super saw blended with a sine", blend_sine, few, false, true,
         0xdcef6884ee0b0721ull},
        {"spread slots, super saw blended with sine and Enh, gliding", blend_sine_enh, spread,
         false, false, 0x17e663f8ebfeef71ull},
        {"arpeggio, super saw blended with sine and Enh", blend_sine_enh, few, true, false,
         0xd52e35e54843a725ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(play(c.params, c.steps, c.arpeggio, c.patch_input), c.hash) << c.name;
}

}  // namespace
}  // namespace dorv

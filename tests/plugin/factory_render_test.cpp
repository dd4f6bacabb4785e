// Plays every factory preset through the plugin (a held chord, then a melody, at 48 kHz, with a
// triangle wave on the patch input), writes one WAV file per preset next to the test program
// and prints its peak and RMS level, so a person can listen to them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "framework/param_list.h"
#include "plugin/src/dsp/synth_plugin.h"
#include "presets/factory_presets.h"

namespace {

// The note times, the triangle and the brightness figure are computed from this constant, while
// the plugin setup, the transport and the WAV header spell out 48000 themselves, so a new rate has
// to be changed in all of them together.
constexpr double rate = 48000.0;
constexpr std::size_t block = 512;

struct Render {
    std::vector<float> left, right;
    double peak = 0.0, rms = 0.0;
    double brightness_hz = 0.0;  // zero crossings per second / 2: a rough spectral centre
    bool finite = true;
};

// Times count from the start of the render; render() turns them into a block and a frame offset.
struct NoteAt {
    double seconds;
    fw::NoteEventKind kind;
    std::uint8_t note;
};

// Builds the events in time order, which render() keeps when it hands them to a block. The chord
// ends at 1.6 s and has 0.6 s to fade before the melody. Melody notes start every 0.25 s and last
// 0.2 s, so the final one ends at 2.2 + 1.75 + 0.2 = 4.15 s, leaving 0.85 s of the 5 s render for
// its tail.
std::vector<NoteAt> phrase() {
    std::vector<NoteAt> out;
    for (std::uint8_t n : {48, 55, 60, 64})
        out.push_back({0.0, fw::NoteEventKind::NoteOn, n});
    for (std::uint8_t n : {48, 55, 60, 64})
        out.push_back({1.6, fw::NoteEventKind::NoteOff, n});
    const std::array<std::uint8_t, 8> melody{60, 62, 64, 67, 69, 67, 64, 72};
    for (std::size_t i = 0; i < melody.size(); ++i) {
        const double t = 2.2 + 0.25 * static_cast<double>(i);
        out.push_back({t, fw::NoteEventKind::NoteOn, melody[i]});
        out.push_back({t + 0.2, fw::NoteEventKind::NoteOff, melody[i]});
    }
    return out;
}

// An id the lookup does not find is skipped, and a parameter the preset does not list keeps the
// value it had in the new plugin.
void apply_factory_preset(const FactoryPreset& preset, const fw::ParamLookup& lookup) {
    for (const auto& p : preset.params)
        if (auto ref = lookup.by_id(p.id)) ref->set_normalized(p.value);
}

// Uses a new plugin for each call, so neither voices nor parameter values carry over from the
// preset before.
Render render(const FactoryPreset& preset) {
    SynthPlugin plugin;
    const fw::ParamLookup lookup(build_param_list(*plugin.params()));
    apply_factory_preset(preset, lookup);
    plugin.initialize(SynthPlugin::audio_layouts().front(), fw::BufferConfig{48000.0f, block});
    plugin.reset();

    const auto notes = phrase();
    const std::size_t total = static_cast<std::size_t>(5.0 * rate);
    Render r;
    r.left.resize(total);
    r.right.resize(total);
    std::vector<float> patch_l(block), patch_r(block);
    double phase = 0.0, sum_sq = 0.0;
    std::vector<fw::NoteEvent> events;
    fw::Transport transport;
    transport.sample_rate = 48000.0f;
    transport.tempo = 120.0;
    transport.playing = true;
    for (std::size_t start = 0; start < total; start += block) {
        // 5 s is 240000 frames, which is 468 full blocks and a last one of 384 frames.
        const std::size_t n = std::min(block, total - start);
        events.clear();
        for (const auto& e : notes) {
            const auto at = static_cast<std::size_t>(std::llround(e.seconds * rate));
            // The half-open range gives an event to exactly one block. The note at 2.2 s is frame
            // 105600, so it goes to the block starting at 105472 with offset 128.
            if (at >= start && at < start + n)
                events.push_back({e.kind, static_cast<std::uint32_t>(at - start), 0, e.note, 0.8f});
        }
        for (std::size_t i = 0; i < n; ++i) {
            phase += 220.0 / rate;
            // The phase lives outside the block loop and wraps into 0..1, which keeps the triangle
            // continuous across block edges. Phase 0 gives -0.5 and phase 0.5 gives +0.5.
            phase -= std::floor(phase);
            patch_l[i] = patch_r[i] = static_cast<float>(0.5 * (1.0 - 4.0 * std::abs(phase - 0.5)));
        }
        transport.pos_samples = static_cast<std::int64_t>(start);
        std::array<std::span<float>, 2> out{std::span(r.left).subspan(start, n),
                                            std::span(r.right).subspan(start, n)};
        std::array<std::span<const float>, 2> patch{std::span<const float>(patch_l).first(n),
                                                    std::span<const float>(patch_r).first(n)};
        std::array<fw::InputChannels, 1> aux{fw::InputChannels(patch)};
        plugin.process(out, aux, events, transport);
    }
    for (std::size_t i = 0; i < total; ++i) {
        for (float s : {r.left[i], r.right[i]}) {
            // Once false, this stays false. It is needed beside the peak because std::max keeps
            // the old peak when the sample is NaN.
            r.finite = r.finite && std::isfinite(s);
            r.peak = std::max(r.peak, static_cast<double>(std::abs(s)));
            sum_sq += static_cast<double>(s) * s;
        }
    }
    r.rms = std::sqrt(sum_sq / (2.0 * static_cast<double>(total)));
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < total; ++i)
        crossings += (r.left[i - 1] < 0.0f) != (r.left[i] < 0.0f) ? 1 : 0;
    // Two crossings make one cycle: a plain 220 Hz tone crosses zero about 2200 times in 5 s, and
    // 2200 / 2 / 5 = 220. Only the left channel is measured.
    r.brightness_hz = static_cast<double>(crossings) / 2.0 / (static_cast<double>(total) / rate);
    return r;
}

void write_wav(const std::filesystem::path& path, const Render& r) {
    std::ofstream out(path, std::ios::binary);
    // Writes the bytes in the machine's own order, so the file is right on a little-endian host,
    // as WAV requires.
    auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto frames = static_cast<std::uint32_t>(r.left.size());
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes of WAVE, 24 of the fmt chunk and 8
    // of the data header make 36, plus 4 bytes per stereo frame.
    put32(36 + frames * 4);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(2);
    put32(48000);
    put32(48000 * 4);
    put16(4);
    put16(16);
    out.write("data", 4);
    put32(frames * 4);
    // Clamping comes before the scaling, so a sample above 1 becomes 32767 instead of wrapping to
    // a negative value.
    for (std::uint32_t i = 0; i < frames; ++i)
        for (float s : {r.left[i], r.right[i]})
            put16(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
}

TEST(FactoryRender, EveryPresetIsAudibleBoundedAndItsOwn) {
    const auto out_dir = std::filesystem::current_path() / "factory_renders";
    std::filesystem::create_directories(out_dir);
    // Holds whole left channels and compares them sample by sample, so only an exact duplicate is
    // reported.
    std::set<std::vector<float>> seen;
    int number = 1;
    for (const auto& preset : factory_bank()) {
        const Render r = render(preset);
        std::printf("%2d %-32s peak %.3f  rms %.4f  brightness %5.0f Hz\n", number,
                    std::string(preset.name).c_str(), r.peak, r.rms, r.brightness_hz);
        char file[64];
        std::snprintf(file, sizeof file, "%02d.wav", number);
        // The file is written before the checks, and these are EXPECTs, so a failing preset can
        // still be listened to and the rest are still rendered.
        write_wav(out_dir / file, r);
        EXPECT_TRUE(r.finite) << preset.name;
        EXPECT_LE(r.peak, 1.0) << preset.name;
        EXPECT_GT(r.rms, 0.01) << preset.name;
        EXPECT_TRUE(seen.insert(r.left).second) << preset.name << " sounds like another preset";
        ++number;
    }
}

}  // namespace

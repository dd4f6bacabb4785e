// What playing costs: 10 s at 48 kHz rendered through the plugin in 512-frame blocks, as a host
// calls it (denormals flushed, transport rolling on the plugin's own beat clock, a silent patch
// input), timed in CPU seconds of the rendering thread.
//
// Cases: 0, 1, 4, 8 and 16 notes held throughout on the default and the heavy patch; an 8-note
// chord held 5 s then released on the initial patch and on every factory preset.
//
//   playing_bench            every case
//   playing_bench NAME...    the named cases only
//   playing_bench --list     the case names, one a line
//
// Output: a '#' line naming the lane width and instruction set, then one line per case, tab
// separated: name, CPU seconds, realtime factor (seconds of audio per CPU second).
#include <time.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dorv/batch_math.h"
#include "framework/param_list.h"
#include "plugin/src/dsp/synth_plugin.h"
#include "presets/factory_presets.h"
#include "standalone/backends/denormals.h"

// The per-voice engine had no lanes; the lane engine names its width.
#if __has_include("engine/dorv/lane_dispatch.h")
#include "engine/dorv/lane_dispatch.h"
#define PLAYING_BENCH_LANES 1
#endif

namespace {

constexpr float rate = 48000.0f;
constexpr std::size_t block = 512;
constexpr std::size_t total_frames = 10 * static_cast<std::size_t>(rate);
constexpr std::size_t release_frame = 5 * static_cast<std::size_t>(rate);
constexpr float velocity = 0.8f;
constexpr std::array<std::uint8_t, 8> chord{48, 52, 55, 59, 62, 65, 69, 72};

// Both DCOs on, super saw 1.0, noise and ring modulation on, resonance 0.9 with envelope and
// control-oscillator cutoff modulation, anti-aliasing on, VCA hold on: engine_bench's heavy patch.
void heavy_patch(SynthParams& p) {
    p.osc1_wave.set_index(1);
    p.osc2_wave.set_index(2);
    p.osc1_level.set_plain(0.8f);
    p.osc2_level.set_plain(0.8f);
    p.super_saw.set_plain(1.0f);
    p.noise.set_plain(0.3f);
    p.ring_mod.set_plain(0.4f);
    p.filter_resonance.set_plain(0.9f);
    p.filter_control.set_plain(0.5f);  // 3 octaves
    p.filter_mod.set_plain(0.25f);     // 1.5 octaves
    p.control_rate.set_plain(3.0f);
    p.anti_alias.set_value(true);
    p.vca_hold_switch.set_value(true);
}

struct Case {
    std::string name;
    std::function<void(SynthParams&)> patch;
    std::vector<fw::NoteEvent> starts;  // at the first frame
    bool release = false;               // the notes end at release_frame
};

std::vector<fw::NoteEvent> note_ons(std::span<const std::uint8_t> notes) {
    std::vector<fw::NoteEvent> out;
    for (std::uint8_t n : notes)
        out.push_back({fw::NoteEventKind::NoteOn, 0, 0, n, velocity});
    return out;
}

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    const std::array<std::pair<const char*, std::function<void(SynthParams&)>>, 2> patches{
        {{"default", [](SynthParams&) {}}, {"heavy", heavy_patch}}};
    for (const auto& [patch_name, patch] : patches) {
        for (std::size_t held : {0, 1, 4, 8, 16}) {
            std::vector<std::uint8_t> notes;
            for (std::size_t n = 0; n < held; ++n)
                notes.push_back(static_cast<std::uint8_t>(36 + 3 * n));
            cases.push_back({std::string(patch_name) + " " + std::to_string(held) + " held", patch,
                             note_ons(notes), false});
        }
    }
    cases.push_back(
        {"chord " + std::string(init_preset_name), [](SynthParams&) {}, note_ons(chord), true});
    for (const FactoryPreset& preset : factory_bank()) {
        const auto apply = [&preset](SynthParams& p) {
            const fw::ParamLookup lookup(build_param_list(p));
            for (const auto& v : preset.params)
                if (auto ref = lookup.by_id(v.id)) ref->set_normalized(v.value);
        };
        cases.push_back({"chord " + std::string(preset.name), apply, note_ons(chord), true});
    }
    return cases;
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds of the render alone (the plugin's set-up not counted).
double render(const Case& c) {
    SynthPlugin plugin;
    c.patch(*plugin.params());
    plugin.initialize(SynthPlugin::audio_layouts().front(), fw::BufferConfig{rate, block});
    plugin.reset();

    std::vector<float> left(block), right(block);
    const std::array<std::span<float>, 2> out{std::span<float>(left), std::span<float>(right)};
    const std::vector<float> silence(block, 0.0f);
    const std::array<std::span<const float>, 2> patch_in{std::span<const float>(silence),
                                                         std::span<const float>(silence)};
    const std::array<fw::InputChannels, 1> aux{fw::InputChannels(patch_in)};
    fw::Transport transport;
    transport.playing = true;
    transport.tempo = 120.0;
    transport.sample_rate = rate;

    std::vector<fw::NoteEvent> events;
    events.reserve(c.starts.size());
    flush_denormals_on_this_thread();
    const double start = thread_cpu_seconds();
    for (std::size_t at = 0; at < total_frames; at += block) {
        events.clear();
        if (at == 0) events = c.starts;
        if (c.release && release_frame >= at && release_frame < at + block) {
            for (const auto& e : c.starts)
                events.push_back({fw::NoteEventKind::NoteOff,
                                  static_cast<std::uint32_t>(release_frame - at), 0, e.number,
                                  0.0f});
        }
        plugin.process(out, aux, events, transport);
    }
    return thread_cpu_seconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<Case> cases = all_cases();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--list") {
        for (const Case& c : cases)
            std::printf("%s\n", c.name.c_str());
        return 0;
    }
    std::vector<const Case*> chosen;
    for (std::string_view name : args) {
        const Case* found = nullptr;
        for (const Case& c : cases)
            if (c.name == name) found = &c;
        if (found == nullptr) {
            std::fprintf(stderr, "playing_bench: no case named \"%.*s\" (see --list)\n",
                         static_cast<int>(name.size()), name.data());
            return 2;
        }
        chosen.push_back(found);
    }
    if (args.empty())
        for (const Case& c : cases)
            chosen.push_back(&c);

#ifdef PLAYING_BENCH_LANES
    std::printf("# lanes of %zu doubles, %s kernels\n", dorv::lane_width(),
                dorv::batch::isa_name());
#else
    std::printf("# per-voice engine, %s kernels\n", dorv::batch::isa_name());
#endif
    const double seconds = static_cast<double>(total_frames) / static_cast<double>(rate);
    for (const Case* c : chosen) {
        const double cpu = render(*c);
        std::printf("%s\t%.6f\t%.2f\n", c->name.c_str(), cpu, seconds / cpu);
        std::fflush(stdout);
    }
    return 0;
}

// A bank of this program's real states (every parameter of the synth, values varied per preset)
// that fills about `bytes` of file text, for the benchmarks of large banks.
#pragma once

#include <cstddef>
#include <string>

#include "plugin/src/params/synth_params.h"
#include "presets/preset_bank.h"

inline PresetBank large_bank(std::size_t bytes) {
    SynthParams params;
    const fw::ParamList list = build_param_list(params);
    const fw::SavedState base = fw::capture_state(list, "0.4.1");
    PresetBank one;
    one.save_preset("CATEGORY | Preset 00000", base);
    const std::size_t count = bytes / one.to_text().size();
    PresetBank bank;
    bank.presets.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        fw::SavedState s = base;
        std::size_t k = i;
        for (auto& [id, value] : s.params)
            if (auto* f = std::get_if<float>(&value))
                *f = static_cast<float>((k = k * 2654435761u + 1) % 1000003) / 1000003.0f;
        bank.presets.push_back({"CATEGORY | Preset " + std::to_string(i), std::move(s)});
    }
    return bank;
}

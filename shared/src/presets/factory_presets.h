// The built-in presets. Each is the list of the 56 parameter defaults (every parameter but
// patch_target) with the preset's own normalized values put in their place, applied in order.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct PresetBank;

struct FactoryParam {
    std::string_view id;
    std::int32_t index = 0;
    float value = 0.0f;  // normalized, 0..1
};

struct FactoryPreset {
    std::string_view name;  // "CATEGORY | Name"
    std::vector<FactoryParam> params;
};

inline constexpr std::string_view init_preset_name = "Init Moskel Zorp";

// [any thread] The 35 factory presets, built once on first use and then shared read-only.
std::span<const FactoryPreset> factory_bank();

// [any thread] The preset with exactly this name, or null.
const FactoryPreset* find_factory_preset(std::string_view name);

// [any thread] The browser's list: the initial entry, the factory names, then the bank's names.
std::vector<std::string> preset_browser_names(const PresetBank& bank);

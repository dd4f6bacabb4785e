/*
 * Checks the built-in presets for well-formed parameter lists, distinct contents and a single
 * shared bank, then the browser's name list, which puts them between the initial entry and the
 * user's own. Preset ids are held against a real parameter list, so renaming a parameter on one
 * side alone fails here.
 */
#include "presets/factory_presets.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "plugin/src/params/synth_params.h"
#include "presets/preset_bank.h"

namespace {

TEST(FactoryPresets, ListsFollowTheRules) {
    const auto bank = factory_bank();
    ASSERT_EQ(bank.size(), 35u);
    SynthParams params;
    const auto list = build_param_list(params);
    for (const auto& preset : bank) {
        const bool is_patch = preset.name.starts_with("PATCH | ");
        // A patch preset carries all 57 parameters; the others leave out patch_target, hence 56.
        // It comes last, at index 56, although the synth's own list has it twelfth, so a preset's
        // order is not the list's order.
        ASSERT_EQ(preset.params.size(), is_patch ? 57u : 56u) << preset.name;
        EXPECT_EQ(preset.params.back().id == "patch_target", is_patch) << preset.name;
        std::set<std::string_view> ids;
        for (const auto& p : preset.params) {
            EXPECT_TRUE(ids.insert(p.id).second) << preset.name << " " << p.id;
            EXPECT_GE(p.value, 0.0f);
            EXPECT_LE(p.value, 1.0f);
            EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const fw::ParamEntry& e) {
                return e.id == p.id;
            })) << p.id;
        }
        // The 56 defaults keep their order at the front of every list.
        EXPECT_EQ(preset.params.front().id, "osc1_range");
        EXPECT_EQ(preset.params[55].id, "bypass");
    }
}

TEST(FactoryPresets, TellingValues) {
    const auto* sub = find_factory_preset("BASS | Sub Profundo");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->params[0].value, 0.0f);  // osc1_range
    const auto* wah = find_factory_preset("PATCH | OSC 2 Wah");
    ASSERT_NE(wah, nullptr);
    EXPECT_EQ(wah->params.back().value, 1.0f);
    EXPECT_EQ(find_factory_preset("bass | sub profundo"), nullptr);
}

TEST(FactoryPresets, PresetsDifferFromEachOther) {
    const auto bank = factory_bank();
    for (std::size_t i = 0; i < bank.size(); ++i)
        for (std::size_t j = i + 1; j < bank.size(); ++j) {
            // Values are compared by position and ids are ignored; a different length alone makes
            // two presets differ.
            bool same = bank[i].params.size() == bank[j].params.size();
            for (std::size_t k = 0; same && k < bank[i].params.size(); ++k)
                same = bank[i].params[k].value == bank[j].params[k].value;
            EXPECT_FALSE(same) << bank[i].name << " = " << bank[j].name;
        }
}

TEST(FactoryPresets, BuiltOnceAcrossThreads) {
    const FactoryPreset* a = nullptr;
    const FactoryPreset* b = nullptr;
    // Each thread writes its own pointer, and both are read only after the joins.
    std::thread t1([&] { a = factory_bank().data(); });
    std::thread t2([&] { b = factory_bank().data(); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, b);
}

TEST(PresetBrowserNames, InitialEntryFactoryThenUser) {
    PresetBank bank;
    EXPECT_EQ(preset_browser_names(bank).size(), 36u);
    bank.save_preset("Pad", {});
    bank.save_preset("Bass", {});
    const auto names = preset_browser_names(bank);
    // One initial entry, 35 factory presets and 2 saved ones. User names start at index 1 + 35 =
    // 36 and stay in save order, Pad before Bass.
    ASSERT_EQ(names.size(), 38u);
    EXPECT_EQ(names.front(), "Init Moskel Zorp");
    EXPECT_EQ(names[1], "CLASICO | BUZZY HOLIDAY LEAD");
    EXPECT_EQ(names[35], "ZORP | Ring Reese");
    EXPECT_EQ(names[36], "Pad");
    EXPECT_EQ(names[37], "Bass");
}

}  // namespace

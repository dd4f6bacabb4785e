// Setting a parameter by id: the gesture, the value each kind sends, and the ids that are ignored.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor_kit/param_dispatch.h"
#include "kit_fakes.h"

namespace {

using editor_kit::set_param_by_id;

// Sends one value to a fresh parameter set and returns what the context received. When something
// was sent, the calls must be exactly begin, set and end for that id. An ignored id returns an
// empty list, so callers check the size themselves.
std::vector<editor_kit::ParamChange> send(const std::string& id, float v) {
    auto params = std::make_shared<SynthParams>();
    kit_fakes::FakeContext context(params);
    set_param_by_id(context, build_param_list(*params), id, v);
    if (!context.sent.empty()) {
        EXPECT_EQ(context.calls,
                  (std::vector<std::string>{"begin " + id, "set " + id, "end " + id}));
    }
    return context.sent;
}

TEST(SetParamById, SendsEachKindInItsOwnForm) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* id;
        float in;
        float out;
    };
    // Choices are limited to their range before sending, so -0.2 goes out as 0 and 1.3 as 1,
    // unlike the float in the first row. NaN becomes step 0 or off.
    const Case cases[] = {
        {"filter_cutoff", 1.2f, 1.2f},  // a float goes as given, not clamped
        {"control_wave", 0.95f, 1.0f},  // 5.7 rounds to step 6 of 0..6
        {"arp_rate", 0.125f, 0.25f},    // 0.5 rounds away from zero: step 1 of 0..4
        {"osc1_range", -0.2f, 0.0f},   {"osc1_range", 1.3f, 1.0f},
        {"osc1_range", nan, 0.0f},     {"bypass", 0.5f, 1.0f},  // a switch is on from 0.5 here
        {"bypass", 0.49f, 0.0f},       {"noise_sh", nan, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.in);
        const auto sent = send(c.id, c.in);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_FLOAT_EQ(sent[0].value, c.out);
    }
}

// Ids match exactly: a capital letter or a trailing space makes them unknown. The two composites
// are window displays with no parameter behind them.
TEST(SetParamById, CompositeAndUnknownIdsBeginNoGesture) {
    for (const char* id : {"vca_sustain_repeat", "ctrl_delay_repeat", "Bypass", "", "bypass "})
        EXPECT_TRUE(send(id, 1.0f).empty()) << id;
}

TEST(ParamTable, CoversEveryParameterOnceWithHighlightsForAllButTheHoldSwitch) {
    const auto infos = editor_kit::param_infos();
    ASSERT_EQ(infos.size(), SynthParams::param_count);
    int highlights = 0;
    for (const auto& info : infos) {
        // Comparing addresses also catches a duplicate id, since the lookup can return only one of
        // the two entries.
        EXPECT_EQ(editor_kit::find_param(info.id), &info);
        highlights += !info.highlight.empty();
    }
    // Changes whenever a parameter with a change dot is added or removed.
    EXPECT_EQ(highlights, 56);
    EXPECT_TRUE(editor_kit::find_param("vca_hold_switch")->highlight.empty());
    EXPECT_EQ(editor_kit::find_param("control_wave")->steps, 7);
}

// The index is value * (steps - 1), so 1.5 with five steps gives 6, past the last index 4. Results
// too large for 32 bits stop at the type's limits, because converting such a float directly is
// undefined in C++.
TEST(EnumDisplayIndex, RoundsHalvesAwayAndSaturatesWithoutClamping) {
    EXPECT_EQ(editor_kit::enum_display_index(0.125f, 5), 1);
    EXPECT_EQ(editor_kit::enum_display_index(0.6f, 5), 2);
    EXPECT_EQ(editor_kit::enum_display_index(1.5f, 5), 6);
    EXPECT_EQ(editor_kit::enum_display_index(std::numeric_limits<float>::quiet_NaN(), 5), 0);
    EXPECT_EQ(editor_kit::enum_display_index(1e30f, 5), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(editor_kit::enum_display_index(-1e30f, 5), std::numeric_limits<std::int32_t>::min());
}

}  // namespace

/*
 * Checks both directions of a parameter snapshot: capture stores a tagged value under each listed
 * id, and restore converts such values back, replaces them with a default or skips them. Both
 * tests share one small set of three parameters. Restore is handed only the list, yet the
 * parameters themselves change, and the table of cases reads them back directly.
 */
#include "framework/saved_state.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 3> kModes{"a", "b", "c"};

struct ThreeParams {
    fw::FloatParam level{"Level", 0.25f, fw::FloatRange::linear(0.0f, 1.0f)};
    fw::EnumParam mode{"Mode", 1, kModes};
    fw::BoolParam on{"On", false};
    // Members are initialized in declaration order, so the list has to stay below the parameters
    // it is built from.
    fw::ParamList list{{"level", level, ""}, {"mode", mode, ""}, {"on", on, ""}};
};

TEST(SavedState, CaptureTagsEachKind) {
    ThreeParams p;
    const fw::SavedState s = fw::capture_state(p.list, "0.4.1");
    EXPECT_EQ(s.version, "0.4.1");
    EXPECT_EQ(fw::tag_name(s.params.at("level")), "f32");
    EXPECT_EQ(fw::tag_name(s.params.at("mode")), "i32");
    EXPECT_EQ(fw::tag_name(s.params.at("on")), "bool");
    EXPECT_EQ(fw::tag_name(fw::TaggedValue{std::string("x")}), "string");
    EXPECT_TRUE(s.fields.empty());
}

// The last three members are what the parameters must hold after the restore, including the two
// that the saved state does not mention.
struct RestoreCase {
    const char* what;
    std::string_view id;
    fw::TaggedValue value;
    float level;
    std::int32_t mode;
    bool on;
};

TEST(SavedState, RestoreTakesWhatFitsAndSkipsTheRest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const RestoreCase cases[] = {
        {"plain float kept as saved", "level", 0.6f, 0.6f, 1, false},
        {"plain float outside the range kept", "level", 3.0f, 3.0f, 1, false},
        {"NaN float falls back to the default", "level", nan, 0.25f, 1, false},
        {"infinite float falls back", "level", -inf, 0.25f, 1, false},
        {"an i32 for a float is a number", "level", std::int32_t{1}, 1.0f, 1, false},
        {"a bool for a float is skipped", "level", true, 0.9f, 1, false},
        {"enum index", "mode", std::int32_t{2}, 0.9f, 2, false},
        {"enum index clamped", "mode", std::int32_t{-7}, 0.9f, 0, false},
        {"a float for an enum is skipped", "mode", 2.0f, 0.9f, 1, false},
        {"switch", "on", true, 0.9f, 1, true},
        {"a string for a switch is skipped", "on", std::string("true"), 0.9f, 1, false},
        {"unknown id ignored", "gone", 0.1f, 0.9f, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeParams p;
        // Starting at 0.9 instead of the default 0.25 tells a skipped value (0.9 stays) from a
        // fall-back (0.25).
        p.level.set_plain(0.9f);
        fw::SavedState s;
        s.params[std::string(c.id)] = c.value;
        fw::restore_state(p.list, s);
        EXPECT_EQ(p.level.value(), c.level);
        EXPECT_EQ(p.mode.index(), c.mode);
        EXPECT_EQ(p.on.value(), c.on);
        // Even a plain value kept outside the range, such as 3.0, must report a position within 0
        // to 1.
        EXPECT_GE(p.level.normalized_value(), 0.0f);
        EXPECT_LE(p.level.normalized_value(), 1.0f);
    }
}

}  // namespace

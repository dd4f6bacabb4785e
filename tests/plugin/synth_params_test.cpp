/*
 * Checks the synth's parameter set against a table of expected entries, then follows values
 * through it by two routes: normalized numbers, which are clamped and, for enums, rounded to a
 * variant, and saved states, which carry plain values. Each test works on sets of its own. The
 * entries from build_param_list refer to the members of the set they were built from, so an edit
 * through either is seen through the other, and the set must outlive its list.
 */
#include "plugin/src/params/synth_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>

#include "framework/saved_state.h"

namespace {

using fw::ParamKind;

struct Row {
    std::string_view id;
    std::string_view name;
    ParamKind kind;
    float normalized_default;  // to six places
};

constexpr ParamKind F = ParamKind::Float;
constexpr ParamKind E = ParamKind::Enum;
constexpr ParamKind B = ParamKind::Bool;

// The full set in list order. Rows worth a second look: control_rate and arp_gate normalize to
// values other than their plain defaults, the cutoff is skewed, and vca_hold / ctrl_delay start
// below their range minimum yet normalize to 0.
constexpr Row kRows[] = {
    {"osc1_range", "DCO 1 Range", E, 0.5f},
    {"osc1_wave", "DCO 1 Wave", E, 0.333333f},
    {"osc1_pitch", "DCO 1 Pitch", F, 0.5f},
    {"osc1_width", "DCO 1 Width", F, 0.5f},
    {"osc2_range", "DCO 2 Range", E, 0.5f},
    {"osc2_wave", "DCO 2 Wave", E, 0.666667f},
    {"osc2_pitch", "DCO 2 Pitch", F, 0.5f},
    {"osc2_width", "DCO 2 Width", F, 0.5f},
    {"osc1_level", "DCO 1 Level", F, 0.7f},
    {"osc2_level", "DCO 2 Level", F, 0.35f},
    {"ext_level", "EXT Level", F, 0.0f},
    {"patch_target", "Patch Target", E, 0.0f},
    {"noise", "Noise", F, 0.0f},
    {"noise_sh", "Noise S&H", B, 0.0f},
    {"ring_mod", "Ring", F, 0.0f},
    {"ring_mod_lfo", "Ring LFO", F, 0.0f},
    {"control_rate", "Control Rate", F, 0.010017f},
    {"control_sync", "Control Sync", E, 0.0f},
    {"lfo_variation", "LFO Variation", F, 0.0f},
    {"lfo_every", "LFO Every", E, 0.5f},
    {"arp_on", "Arp On", B, 0.0f},
    {"arp_latch", "Arp Latch", B, 0.0f},
    {"arp_rate", "Arp Rate", E, 0.75f},
    {"arp_pattern", "Arp Pattern", E, 0.0f},
    {"arp_octaves", "Arp Octaves", E, 0.0f},
    {"arp_gate", "Arp Gate", F, 0.578947f},
    {"arp_swing", "Arp Swing", F, 0.0f},
    {"control_wave", "Control Wave", E, 0.0f},
    {"pitch_mod", "Pitch Mod", F, 0.0f},
    {"filter_mod", "Filter Mod", F, 0.5f},
    {"filter_cutoff", "Cutoff", F, 0.243021f},
    {"filter_resonance", "Resonance", F, 0.25f},
    {"filter_mode", "Filter Mode", E, 0.0f},
    {"filter_control", "Filter Control", F, 0.5f},
    {"key_track", "Key Track", F, 0.25f},
    {"vca_attack", "VCA Attack", F, 0.000450f},
    {"vca_hold", "VCA Hold", F, 0.0f},
    {"vca_hold_switch", "VCA Hold Switch", B, 0.0f},
    {"vca_decay", "VCA Decay", F, 0.034952f},
    {"vca_sustain", "VCA Sustain", F, 0.45f},
    {"vca_release", "VCA Release", F, 0.024951f},
    {"vca_repeat", "VCA Repeat", F, 0.0f},
    {"vca_level", "VCA Level", F, 0.75f},
    {"ctrl_attack", "Control Attack", F, 0.000950f},
    {"ctrl_decay", "Control Decay", F, 0.039952f},
    {"ctrl_repeat", "Control Repeat", F, 0.0f},
    {"ctrl_delay", "Control Delay", F, 0.0f},
    {"glide", "Glide", F, 0.0f},
    {"tune", "Tune", F, 0.5f},
    {"pitch_wheel", "Pitch Wheel", F, 0.5f},
    {"output_level", "Volume", F, 0.72f},
    {"super_saw", "Super Saw", F, 0.0f},
    {"super_detune", "Detune", F, 0.35f},
    {"pan", "Pan", F, 0.5f},
    {"spread", "Spread", F, 0.0f},
    {"anti_alias", "Anti-alias", B, 0.0f},
    {"bypass", "Bypass", B, 0.0f},
};

// Applied to both sides of a comparison, so a six-place literal can match a computed fraction: 1/3
// and 0.333333 both give 333333 before the division, hence the same float.
float round6(float x) {
    return std::round(x * 1e6f) / 1e6f;
}

TEST(SynthParams, ListMatchesTheTableInOrder) {
    SynthParams p;
    const fw::ParamList list = build_param_list(p);
    // Fatal on mismatch, since the loop below indexes kRows with the list's own positions and
    // would run past the table's end if the list were longer.
    ASSERT_EQ(list.size(), std::size(kRows));
    ASSERT_EQ(list.size(), SynthParams::param_count);
    std::set<std::string> ids;
    std::set<const void*> objects;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        const Row& r = kRows[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(e.id, r.id);
        EXPECT_EQ(e.ref.name(), r.name);
        EXPECT_EQ(e.ref.kind(), r.kind);
        EXPECT_TRUE(e.group.empty());
        EXPECT_EQ(round6(e.ref.default_normalized()), round6(r.normalized_default));
        EXPECT_EQ(e.ref.normalized_value(), e.ref.default_normalized());
        ids.insert(e.id);
        // Ids alone would not reveal two entries bound to the same member, so addresses are
        // collected too; a duplicate of either kind leaves its set smaller than the list.
        objects.insert(e.ref.address());
    }
    EXPECT_EQ(ids.size(), list.size());
    EXPECT_EQ(objects.size(), list.size());
}

TEST(SynthParams, KindCountsAndVariantLists) {
    SynthParams p;
    int floats = 0, enums = 0, bools = 0;
    for (const auto& e : build_param_list(p)) {
        floats += e.ref.kind() == F;
        enums += e.ref.kind() == E;
        bools += e.ref.kind() == B;
    }
    EXPECT_EQ(floats, 39);
    EXPECT_EQ(enums, 12);
    EXPECT_EQ(bools, 6);
    // Default variants by name: the index is the only identity a variant has.
    EXPECT_EQ(p.osc1_range.variant_name(), "F8");
    EXPECT_EQ(p.osc1_wave.variant_name(), "Saw");
    EXPECT_EQ(p.osc2_wave.variant_name(), "Square");
    EXPECT_EQ(p.lfo_every.variant_name(), "Beats16");
    EXPECT_EQ(p.arp_rate.variant_name(), "Q16");
    EXPECT_EQ(p.control_wave.count(), 7);
    EXPECT_EQ(p.control_wave.variants().back(), "Random");
    EXPECT_EQ(p.filter_mode.variants()[3], "Notch");
}

// Sets one parameter of a fresh set from a normalized value and reads back what the engine sees.
struct NormalizedCase {
    const char* what;
    std::string_view id;
    float normalized;
    float expected;  // plain value, variant index or 0/1 for a switch
};

// Builds a new set for each call, so no case sees another's edit. The plain value is read while
// the local set is still alive, as the entry only refers to it.
float plain_after(std::string_view id, float n) {
    SynthParams p;
    for (const auto& e : build_param_list(p)) {
        if (e.id != id) continue;
        e.ref.set_normalized(n);
        // The typed accessors are tried in turn, and a null result means another kind. Once float
        // and enum are ruled out only a switch is left, so as_bool is dereferenced unchecked.
        if (auto* f = e.ref.as_float()) return f->value();
        if (auto* en = e.ref.as_enum()) return static_cast<float>(en->index());
        return e.ref.as_bool()->value() ? 1.0f : 0.0f;
    }
    ADD_FAILURE() << "no parameter " << id;
    return 0.0f;
}

TEST(SynthParams, SetFromNormalized) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Enum cases scale by the last index and round: 0.5 of four variants is 0.5 * 3 = 1.5, giving
    // 2, while 0.1666 * 3 = 0.4998 gives 0. The cutoff result fits a squared curve, 20 + 19980 *
    // 0.5 * 0.5 = 5015, where a linear one would give 10010. NaN lands at the bottom of the range,
    // as pan shows with -1.
    const NormalizedCase cases[] = {
        {"cutoff bottom", "filter_cutoff", 0.0f, 20.0f},
        {"cutoff middle is skewed", "filter_cutoff", 0.5f, 5015.0f},
        {"cutoff top", "filter_cutoff", 1.0f, 20000.0f},
        {"5 variants: 2.0", "arp_rate", 0.5f, 2.0f},
        {"4 variants: 1.5 rounds up", "arp_pattern", 0.5f, 2.0f},
        {"7 variants: 3.0", "control_wave", 0.5f, 3.0f},
        {"just below a half step", "arp_pattern", 0.1666f, 0.0f},
        {"switch at 0.5 is off", "arp_on", 0.5f, 0.0f},
        {"switch above 0.5 is on", "arp_on", 0.5001f, 1.0f},
        {"below 0 acts as 0", "tune", -0.5f, -12.0f},
        {"above 1 acts as 1", "tune", 7.0f, 12.0f},
        {"enum above 1", "osc1_range", 3.0f, 4.0f},
        {"enum below 0", "osc1_range", -3.0f, 0.0f},
        {"switch below 0", "bypass", -1.0f, 0.0f},
        {"switch above 1", "bypass", 2.0f, 1.0f},
        {"NaN float acts as 0", "pan", nan, -1.0f},
        {"NaN enum acts as 0", "filter_mode", nan, 0.0f},
        {"NaN switch is off", "anti_alias", nan, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The tolerance scales with the expected value, about 0.005 at 5015, and becomes zero when
        // 0 is expected, so those cases must match exactly. The abs keeps it positive for results
        // such as -12.
        EXPECT_NEAR(plain_after(c.id, c.normalized), c.expected, std::abs(c.expected) * 1e-6f);
    }
}

// Reading back gives the position of what was stored, not the number passed in: 0.5 picks index 2
// of 0..3 and reads as 2/3, and 0.9 turns a switch on and reads as 1.
TEST(SynthParams, StoredNormalizedFollowsTheStoredValue) {
    SynthParams p;
    p.arp_pattern.set_normalized(0.5f);
    EXPECT_FLOAT_EQ(p.arp_pattern.normalized_value(), 2.0f / 3.0f);
    p.arp_on.set_normalized(0.9f);
    EXPECT_EQ(p.arp_on.normalized_value(), 1.0f);
    p.arp_gate.set_normalized(2.0f);
    EXPECT_EQ(p.arp_gate.normalized_value(), 1.0f);
}

// vca_hold and ctrl_delay start at 0 below their 0.0005 minimum. A set from any normalized value
// lands inside the range; only a restored saved state brings the 0 back.
TEST(SynthParams, HoldAndDelayStartBelowTheirRange) {
    SynthParams p;
    fw::FloatParam* params[] = {&p.vca_hold, &p.ctrl_delay};
    const auto list = build_param_list(p);
    // Taken before any edit, since this snapshot is the only place the two zeros survive once
    // set_normalized has run.
    const fw::SavedState zero = fw::capture_state(list, "0.4.1");
    for (fw::FloatParam* f : params) {
        SCOPED_TRACE(f->name());
        EXPECT_EQ(f->value(), 0.0f);
        EXPECT_EQ(f->normalized_value(), 0.0f);
        // Normalized 0 means the range minimum, so this moves the value from 0 to 0.0005 although
        // the normalized reading stays 0 throughout.
        f->set_normalized(0.0f);
        EXPECT_EQ(f->value(), 0.0005f);
        f->set_normalized(f->default_normalized());  // a reset through the normalized default
        EXPECT_EQ(f->value(), 0.0005f);
        EXPECT_EQ(f->normalized_value(), 0.0f);
    }
    // Restoring writes the plain value back without clamping it to the range; a normalized number
    // could not tell 0 from 0.0005.
    fw::restore_state(list, zero);
    for (fw::FloatParam* f : params) {
        EXPECT_EQ(f->value(), 0.0f);
        EXPECT_EQ(f->normalized_value(), 0.0f);
    }
}

// Every parameter moved off its default, captured, and restored into a fresh set.
TEST(SynthParams, SavedStateRoundTripsAll57) {
    SynthParams edited;
    const auto from = build_param_list(edited);
    // At the last index, 56, the upper branch gives 0.8 + 0.168 = 0.968, so the spread never
    // reaches the clamp at 1.
    for (std::size_t i = 0; i < from.size(); ++i) {
        // Spread the values so neighbours differ; 0.8 and 0.2 flip every switch and enum.
        const float n = from[i].ref.default_normalized() > 0.5f ? 0.2f : 0.8f + 0.003f * i;
        from[i].ref.set_normalized(n);
    }
    const fw::SavedState state = fw::capture_state(from, "0.4.1");
    EXPECT_EQ(state.version, "0.4.1");
    ASSERT_EQ(state.params.size(), SynthParams::param_count);
    EXPECT_EQ(fw::tag_name(state.params.at("filter_cutoff")), "f32");
    EXPECT_EQ(fw::tag_name(state.params.at("arp_rate")), "i32");
    EXPECT_EQ(fw::tag_name(state.params.at("bypass")), "bool");

    SynthParams fresh;
    const auto to = build_param_list(fresh);
    fw::restore_state(to, state);
    for (std::size_t i = 0; i < to.size(); ++i) {
        SCOPED_TRACE(to[i].id);
        const fw::ParamRef a = from[i].ref;
        const fw::ParamRef b = to[i].ref;
        // Without this, a parameter that the edit failed to move would pass the checks below even
        // if restoring had skipped it.
        EXPECT_NE(b.normalized_value(), b.default_normalized());
        // Plain values are compared as well as normalized ones, because different plain values can
        // share a normalized one, as 0 and 0.0005 do for vca_hold.
        switch (a.kind()) {
            case F:
                EXPECT_EQ(b.as_float()->value(), a.as_float()->value());
                break;
            case E:
                EXPECT_EQ(b.as_enum()->index(), a.as_enum()->index());
                break;
            case B:
                EXPECT_EQ(b.as_bool()->value(), a.as_bool()->value());
                break;
        }
        EXPECT_EQ(b.normalized_value(), a.normalized_value());
    }
    EXPECT_EQ(fw::capture_state(to, "0.4.1"), state);
}

TEST(SynthParams, RestoredNonFiniteValuesNeverReachTheSet) {
    SynthParams p;
    const auto list = build_param_list(p);
    // Moved to the top of their ranges first, so that a bad value being merely ignored would show:
    // the cutoff would stay at 20000 instead of returning to 1200.
    p.filter_cutoff.set_normalized(1.0f);
    p.vca_hold.set_normalized(1.0f);
    fw::SavedState state = fw::capture_state(list, "0.4.1");
    state.params["filter_cutoff"] = std::numeric_limits<float>::quiet_NaN();
    state.params["vca_hold"] = std::numeric_limits<float>::infinity();
    state.params["glide"] = -std::numeric_limits<float>::infinity();
    fw::restore_state(list, state);
    for (const auto& e : list) {
        if (auto* f = e.ref.as_float()) {
            SCOPED_TRACE(e.id);
            EXPECT_TRUE(std::isfinite(f->value()));
            EXPECT_TRUE(std::isfinite(f->normalized_value()));
        }
    }
    EXPECT_EQ(p.filter_cutoff.value(), 1200.0f);  // the default
    // Infinity is not clamped to the top of the range; the parameter goes back to its default,
    // here the 0 that lies below the range minimum.
    EXPECT_EQ(p.vca_hold.value(), 0.0f);
    EXPECT_EQ(p.glide.value(), 0.0f);
}

}  // namespace

/*
 * Turns a parameter id and a normalized value into a gesture on the context. A table built on
 * first use from a throwaway parameter set holds ids, kinds and list positions. Lookups search it
 * by id, and set_param_by_id uses the position found to pick the live parameter out of the
 * caller's list, so both lists must have the same order.
 */
#include "editor_kit/param_dispatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "plugin/src/params/synth_params.h"

namespace editor_kit {

namespace {

struct ParamTable {
    std::vector<ParamInfo> infos;         // list order
    std::vector<const ParamInfo*> by_id;  // sorted by id
};

const ParamTable& table() {
    static const ParamTable t = [] {
        ParamTable out;
        SynthParams params;  // only for the ids, kinds and choice counts
        const fw::ParamList list = build_param_list(params);
        out.infos.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const fw::ParamEntry& e = list[i];
            ParamInfo info{e.id, e.ref.kind(), 0, i, {}};
            if (const fw::EnumParam* p = e.ref.as_enum()) info.steps = p->count();
            if (e.id != "vca_hold_switch") info.highlight = e.id + "_highlight";
            out.infos.push_back(std::move(info));
        }
        // The pointers are taken only once infos is complete, since a reallocation while it grows
        // would leave them dangling.
        for (const ParamInfo& info : out.infos)
            out.by_id.push_back(&info);
        std::sort(out.by_id.begin(), out.by_id.end(),
                  [](const ParamInfo* a, const ParamInfo* b) { return a->id < b->id; });
        return out;
    }();
    return t;
}

// Halves away from zero, NaN 0, saturated to the 32-bit range.
std::int32_t round_saturated(float x) {
    if (std::isnan(x)) return 0;
    const float r = std::round(x);
    // The float 2147483648 is one past the largest int32, so it must saturate too; the lower bound
    // itself fits, hence the strict comparison.
    if (r >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (r < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

}  // namespace

std::span<const ParamInfo> param_infos() {
    return table().infos;
}

const ParamInfo* find_param(std::string_view id) {
    const auto& by_id = table().by_id;
    const auto it = std::lower_bound(
        by_id.begin(), by_id.end(), id,
        [](const ParamInfo* p, std::string_view key) { return std::string_view(p->id) < key; });
    // The search yields the first id not below the key, which for an unknown id is a different
    // parameter or the end.
    return it != by_id.end() && (*it)->id == id ? *it : nullptr;
}

std::int32_t enum_display_index(float v, std::int32_t steps) {
    return round_saturated(v * static_cast<float>(steps - 1));
}

void set_param_by_id(fw::EditorContext& context, const fw::ParamList& list, std::string_view id,
                     float value) {
    const ParamInfo* info = find_param(id);
    if (!info || info->list_index >= list.size()) return;
    const fw::ParamRef& ref = list[info->list_index].ref;
    float sent = value;
    if (ref.kind() == fw::ParamKind::Bool) {
        sent = switch_display_on(value) ? 1.0f : 0.0f;
    } else if (const fw::EnumParam* p = ref.as_enum()) {
        // Clamping follows the rounding: with 4 choices, 1.4 gives 4.2, rounds to 4 and ends at
        // index 3; NaN ends at 0.
        const std::int32_t index = std::clamp(
            round_saturated(value * static_cast<float>(p->count() - 1)), 0, p->count() - 1);
        sent = p->normalize(index);
    }
    context.begin_set_parameter(ref);
    context.set_parameter_normalized(ref, sent);
    context.end_set_parameter(ref);
}

}  // namespace editor_kit

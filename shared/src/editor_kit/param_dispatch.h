// The editor's table of parameter ids, taken from the parameter list itself, and the rules that
// turn an (id, normalized value) pair into a parameter gesture or into the window's typed value.
// Ids match byte for byte; an unknown id (the dual knobs' composite ids among them) is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/editor_context.h"
#include "framework/param_list.h"

namespace editor_kit {

struct ParamInfo {
    std::string id;
    fw::ParamKind kind = fw::ParamKind::Float;
    std::int32_t steps = 0;      // enum choices; 0 for the other kinds
    std::size_t list_index = 0;  // position in the parameter list
    std::string highlight;       // "<id>_highlight"; empty for vca_hold_switch, which has none
};

// [any thread] The 57 parameters in list order.
std::span<const ParamInfo> param_infos();
// [any thread] The parameter of exactly this id, or null. Allocates nothing.
const ParamInfo* find_param(std::string_view id);

// [any thread] Step index shown for an enum value: v × (n − 1) rounded half away from zero,
// saturated to 32 bits, NaN 0; not clamped to the choices.
std::int32_t enum_display_index(float v, std::int32_t steps);
// [any thread] A switch shows on from 0.5; NaN is off.
inline bool switch_display_on(float v) {
    return v >= 0.5f;
}

// [pump thread] Sets one parameter through the context as a begin, set, end gesture: a float as
// given, a switch 1 or 0 (on from 0.5), an enum moved to its nearest step within its choices.
// `list` is the parameter list of the parameter set the context drives.
void set_param_by_id(fw::EditorContext& context, const fw::ParamList& list, std::string_view id,
                     float value);

}  // namespace editor_kit

// The saved state of a plugin: a version, each parameter's value under its id as a tagged value,
// and persisted string fields. Captured from and restored into a parameter list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "framework/param_list.h"

namespace fw {

// Tags "f32", "i32", "bool" and "string", in this order.
using TaggedValue = std::variant<float, std::int32_t, bool, std::string>;

std::string_view tag_name(const TaggedValue& v);

struct SavedState {
    std::string version;
    std::map<std::string, TaggedValue> params;  // ordered by the byte order of the id
    std::map<std::string, std::string> fields;

    friend bool operator==(const SavedState&, const SavedState&) = default;
};

// [any thread] Floats as their plain value ("f32"), enums as their index ("i32"), switches "bool".
SavedState capture_state(const ParamList& list, std::string_view version);

// [audio thread / framework] Sets every parameter found in the state. A value whose tag does not
// fit the parameter is skipped (an "i32" for a float is taken as a number); a non-finite float
// falls back to the parameter's default, so NaN never reaches the engine. Unknown ids are ignored.
void restore_state(const ParamList& list, const SavedState& state);

}  // namespace fw

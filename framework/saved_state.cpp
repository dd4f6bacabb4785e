/*
 * Copies parameter values into a map of tagged values and back, matching the two sides by id.
 * Capturing picks the tag from the parameter's kind; restoring goes by the parameter's kind first
 * and then accepts only a tag that fits it. Restoring does not look at the version or the string
 * fields.
 */
#include "framework/saved_state.h"

#include <cmath>

namespace fw {

std::string_view tag_name(const TaggedValue& v) {
    static constexpr std::string_view names[] = {"f32", "i32", "bool", "string"};
    // Relies on the names standing in the order of the variant's alternatives; a new alternative
    // needs its name at the same position.
    return names[v.index()];
}

SavedState capture_state(const ParamList& list, std::string_view version) {
    // Only version and params are filled here; fields stays empty for the caller.
    SavedState s;
    s.version = std::string(version);
    for (const auto& e : list) {
        switch (e.ref.kind()) {
            case ParamKind::Float:
                // The getter's return type selects the tag: float here, int32_t and bool below. A
                // repeated id keeps the last value.
                s.params[e.id] = e.ref.as_float()->value();
                break;
            case ParamKind::Enum:
                s.params[e.id] = e.ref.as_enum()->index();
                break;
            case ParamKind::Bool:
                s.params[e.id] = e.ref.as_bool()->value();
                break;
        }
    }
    return s;
}

namespace {

void restore_one(const ParamRef& ref, const TaggedValue& v) {
    if (auto* f = ref.as_float()) {
        // A whole number is accepted too: an "i32" of 3 becomes 3.0.
        if (auto* x = std::get_if<float>(&v))
            f->set_plain(*x);
        else if (auto* i = std::get_if<std::int32_t>(&v))
            f->set_plain(static_cast<float>(*i));
    } else if (auto* e = ref.as_enum()) {
        if (auto* i = std::get_if<std::int32_t>(&v)) e->set_index(*i);
    } else if (auto* b = ref.as_bool()) {
        if (auto* x = std::get_if<bool>(&v)) b->set_value(*x);
    }
}

}  // namespace

void restore_state(const ParamList& list, const SavedState& state) {
    // Walks the parameters rather than the state, so one that the state lacks keeps its current
    // value.
    for (const auto& e : list) {
        auto it = state.params.find(e.id);
        if (it != state.params.end()) restore_one(e.ref, it->second);
    }
}

}  // namespace fw

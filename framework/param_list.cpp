/*
 * Gives the three parameter types one interface and finds them by id or by reference. A ParamRef
 * holds an untyped pointer and a kind, and each call switches on the kind to reach the typed
 * object. ParamLookup copies the list and fills two hash maps from it once, so later changes to
 * the original list do not show in it.
 */
#include "framework/param_list.h"

namespace fw {

float ParamRef::normalized_value() const {
    // A default-constructed reference has kind Float and a null pointer, so it must be checked
    // with valid() before this or any other switch here dereferences it.
    switch (kind_) {
        case ParamKind::Float:
            return as_float()->normalized_value();
        case ParamKind::Enum:
            return as_enum()->normalized_value();
        case ParamKind::Bool:
            return as_bool()->normalized_value();
    }
    // Reached only if kind_ holds none of the enumerators. Without a default case, a compiler that
    // checks switches can point out a kind added later.
    return 0.0f;
}

float ParamRef::default_normalized() const {
    switch (kind_) {
        case ParamKind::Float:
            return as_float()->default_normalized();
        case ParamKind::Enum:
            return as_enum()->default_normalized();
        case ParamKind::Bool:
            return as_bool()->default_normalized();
    }
    return 0.0f;
}

std::string_view ParamRef::name() const {
    switch (kind_) {
        case ParamKind::Float:
            return as_float()->name();
        case ParamKind::Enum:
            return as_enum()->name();
        case ParamKind::Bool:
            return as_bool()->name();
    }
    return {};
}

// Const because it changes the parameter referred to, not the reference.
void ParamRef::set_normalized(float normalized) const {
    switch (kind_) {
        case ParamKind::Float:
            as_float()->set_normalized(normalized);
            break;
        case ParamKind::Enum:
            as_enum()->set_normalized(normalized);
            break;
        case ParamKind::Bool:
            as_bool()->set_normalized(normalized);
            break;
    }
}

ParamLookup::ParamLookup(const ParamList& list) : list_(list) {
    for (const auto& e : list_) {
        // emplace keeps the first entry when an id or a reference repeats; the later one stays
        // visible only through entries().
        id_by_ref_.emplace(e.ref, e.id);
        by_id_.emplace(e.id, e.ref);
    }
}

std::optional<ParamRef> ParamLookup::by_id(std::string_view id) const {
    // The map is keyed by std::string, so each lookup builds one and may allocate.
    auto it = by_id_.find(std::string(id));
    if (it == by_id_.end()) return std::nullopt;
    return it->second;
}

const std::string* ParamLookup::id_of(const ParamRef& ref) const {
    auto it = id_by_ref_.find(ref);
    // The pointer leads into the map: it is valid while this lookup lives and is not assigned
    // over.
    return it == id_by_ref_.end() ? nullptr : &it->second;
}

}  // namespace fw

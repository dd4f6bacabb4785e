// The parameter list: one entry per parameter (id, kind-tagged reference, group name), and the
// lookups by id and by reference that the host builds from it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/param.h"

namespace fw {

enum class ParamKind : std::uint8_t { Float, Enum, Bool };

// A kind-tagged reference to a parameter object; equal when kind and object are equal.
class ParamRef {
  public:
    ParamRef() = default;
    ParamRef(FloatParam& p) : kind_(ParamKind::Float), ptr_(&p) {}
    ParamRef(EnumParam& p) : kind_(ParamKind::Enum), ptr_(&p) {}
    ParamRef(BoolParam& p) : kind_(ParamKind::Bool), ptr_(&p) {}

    ParamKind kind() const { return kind_; }
    bool valid() const { return ptr_ != nullptr; }
    FloatParam* as_float() const {
        return kind_ == ParamKind::Float ? static_cast<FloatParam*>(ptr_) : nullptr;
    }
    EnumParam* as_enum() const {
        return kind_ == ParamKind::Enum ? static_cast<EnumParam*>(ptr_) : nullptr;
    }
    BoolParam* as_bool() const {
        return kind_ == ParamKind::Bool ? static_cast<BoolParam*>(ptr_) : nullptr;
    }
    const void* address() const { return ptr_; }

    // [any thread] Uniform access by kind.
    float normalized_value() const;
    float default_normalized() const;
    std::string_view name() const;
    // [audio thread / framework]
    void set_normalized(float normalized) const;

    friend bool operator==(const ParamRef& a, const ParamRef& b) {
        return a.kind_ == b.kind_ && a.ptr_ == b.ptr_;
    }

  private:
    ParamKind kind_ = ParamKind::Float;
    void* ptr_ = nullptr;
};

struct ParamEntry {
    std::string id;
    ParamRef ref;
    std::string group;
};

using ParamList = std::vector<ParamEntry>;

}  // namespace fw

template <>
struct std::hash<fw::ParamRef> {
    std::size_t operator()(const fw::ParamRef& r) const noexcept {
        return std::hash<const void*>{}(r.address()) ^ static_cast<std::size_t>(r.kind());
    }
};

namespace fw {

// Lookups by id and by reference, built once from a parameter list.
class ParamLookup {
  public:
    ParamLookup() = default;
    explicit ParamLookup(const ParamList& list);

    std::optional<ParamRef> by_id(std::string_view id) const;
    const std::string* id_of(const ParamRef& ref) const;
    const ParamList& entries() const { return list_; }

  private:
    ParamList list_;
    std::unordered_map<std::string, ParamRef> by_id_;
    std::unordered_map<ParamRef, std::string> id_by_ref_;
};

}  // namespace fw

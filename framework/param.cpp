/*
 * Converts between plain and normalized values and stores the results in the parameters' atomic
 * cells. A FloatParam fills two cells one after the other in relaxed order, so a reader can
 * briefly see the new plain value beside the old normalized one. EnumParam stores only its index
 * and BoolParam only its switch, and both derive the normalized value on reading.
 */
#include "framework/param.h"

#include <algorithm>
#include <cmath>

namespace fw {
namespace {

float clamp01(float x) {
    // std::clamp would let NaN through, since every comparison with it is false.
    if (std::isnan(x)) return 0.0f;
    return std::clamp(x, 0.0f, 1.0f);
}

}  // namespace

float FloatRange::normalize(float plain) const {
    if (std::isnan(plain)) plain = min;
    // Needs max above min: equal bounds would divide by zero.
    const float r = (std::clamp(plain, min, max) - min) / (max - min);
    // With a range of 0..10 and factor 0.5, plain 2.5 gives r = 0.25 and a result of 0.5;
    // unnormalize raises 0.5 to 1 / 0.5 = 2 and is back at 2.5.
    if (shape == Shape::Skewed) return std::pow(r, factor);
    return r;
}

float FloatRange::unnormalize(float normalized) const {
    const float n = clamp01(normalized);
    if (shape == Shape::Skewed) return min + std::pow(n, 1.0f / factor) * (max - min);
    return min + n * (max - min);
}

FloatParam::FloatParam(std::string_view name, float default_plain, FloatRange range)
    : name_(name),
      default_plain_(default_plain),
      range_(range),
      value_(default_plain),
      normalized_(range.normalize(default_plain)) {}

void FloatParam::set_normalized(float normalized) {
    const float plain = range_.unnormalize(normalized);
    value_.store(plain, std::memory_order_relaxed);
    // Computed back from the plain value, not copied from the argument, so the cell holds what was
    // really applied: an input of 1.7 is stored as 1.0.
    normalized_.store(range_.normalize(plain), std::memory_order_relaxed);
}

void FloatParam::set_plain(float plain) {
    // Only non-finite values are replaced. A finite one outside the range stays in value_ while
    // normalized_ is clamped: 12 in a range of 0..10 is stored as 12 and 1.0.
    if (!std::isfinite(plain)) plain = default_plain_;
    value_.store(plain, std::memory_order_relaxed);
    normalized_.store(range_.normalize(plain), std::memory_order_relaxed);
}

EnumParam::EnumParam(std::string_view name, std::int32_t default_index,
                     std::span<const std::string_view> variants)
    : name_(name), default_index_(default_index), variants_(variants), index_(default_index) {}

float EnumParam::normalize(std::int32_t index) const {
    const std::int32_t last = count() - 1;
    // A single variant would divide by zero.
    if (last <= 0) return 0.0f;
    return static_cast<float>(index) / static_cast<float>(last);
}

std::int32_t EnumParam::index_from_normalized(float normalized) const {
    const float last = static_cast<float>(count() - 1);
    // std::round rounds halves away from zero, as the step index must.
    return static_cast<std::int32_t>(std::round(clamp01(normalized) * last));
}

void EnumParam::set_index(std::int32_t index) {
    // An empty list has a last index of -1; the max keeps the upper bound from falling below the
    // lower one, which std::clamp does not allow.
    index_.store(std::clamp(index, 0, std::max(count() - 1, 0)), std::memory_order_relaxed);
}

BoolParam::BoolParam(std::string_view name, bool default_value)
    : name_(name), default_(default_value), value_(default_value) {}

}  // namespace fw

// Parameter types of the plugin framework: a float with a linear or skewed range, an enum and a
// switch. Each keeps its plain and normalized values in atomic cells, so the audio thread, the
// framework and the editor read them without locks; only the framework writes them.
// All conversions run in 32-bit float arithmetic.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

namespace fw {

struct FloatRange {
    enum class Shape : std::uint8_t { Linear, Skewed };
    Shape shape = Shape::Linear;
    float min = 0.0f;
    float max = 1.0f;
    float factor = 1.0f;  // skew exponent; only used by Skewed

    static constexpr FloatRange linear(float lo, float hi) { return {Shape::Linear, lo, hi, 1.0f}; }
    static constexpr FloatRange skewed(float lo, float hi, float f) {
        return {Shape::Skewed, lo, hi, f};
    }

    // [any thread] Plain value to 0..1; NaN counts as the minimum.
    float normalize(float plain) const;
    // [any thread] 0..1 to plain value; out-of-range and NaN inputs are clamped first.
    float unnormalize(float normalized) const;
};

class FloatParam {
  public:
    FloatParam(std::string_view name, float default_plain, FloatRange range);

    float value() const { return value_.load(std::memory_order_relaxed); }
    float normalized_value() const { return normalized_.load(std::memory_order_relaxed); }
    float default_plain() const { return default_plain_; }
    float default_normalized() const { return range_.normalize(default_plain_); }
    const FloatRange& range() const { return range_; }
    std::string_view name() const { return name_; }

    // [audio thread / framework] Stores plain(n) and normalized(plain(n)).
    void set_normalized(float normalized);
    // [audio thread / framework] Restores a saved plain value as it is (a non-finite value falls
    // back to the default); the normalized value follows from it.
    void set_plain(float plain);

  private:
    std::string_view name_;
    float default_plain_;
    FloatRange range_;
    std::atomic<float> value_;
    std::atomic<float> normalized_;
};

class EnumParam {
  public:
    EnumParam(std::string_view name, std::int32_t default_index,
              std::span<const std::string_view> variants);

    std::int32_t index() const { return index_.load(std::memory_order_relaxed); }
    float normalized_value() const { return normalize(index()); }
    std::int32_t default_index() const { return default_index_; }
    float default_normalized() const { return normalize(default_index_); }
    std::int32_t count() const { return static_cast<std::int32_t>(variants_.size()); }
    std::span<const std::string_view> variants() const { return variants_; }
    std::string_view variant_name() const { return variants_[static_cast<std::size_t>(index())]; }
    std::string_view name() const { return name_; }

    float normalize(std::int32_t index) const;
    // Nearest index, halves away from zero; out-of-range and NaN inputs are clamped first.
    std::int32_t index_from_normalized(float normalized) const;

    void set_normalized(float normalized) { set_index(index_from_normalized(normalized)); }
    // Out-of-range indices are clamped to the variant list.
    void set_index(std::int32_t index);

  private:
    std::string_view name_;
    std::int32_t default_index_;
    std::span<const std::string_view> variants_;
    std::atomic<std::int32_t> index_;
};

class BoolParam {
  public:
    BoolParam(std::string_view name, bool default_value);

    bool value() const { return value_.load(std::memory_order_relaxed); }
    float normalized_value() const { return value() ? 1.0f : 0.0f; }
    bool default_value() const { return default_; }
    float default_normalized() const { return default_ ? 1.0f : 0.0f; }
    std::string_view name() const { return name_; }

    // On only above 0.5: exactly 0.5 is off.
    static bool from_normalized(float normalized) { return normalized > 0.5f; }
    void set_normalized(float normalized) { set_value(from_normalized(normalized)); }
    void set_value(bool on) { value_.store(on, std::memory_order_relaxed); }

  private:
    std::string_view name_;
    bool default_;
    std::atomic<bool> value_;
};

}  // namespace fw

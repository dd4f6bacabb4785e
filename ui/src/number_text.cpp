/*
 * Prints a number as fixed-notation text, in float or double precision by its magnitude.
 */
#include "number_text.h"

#include <array>
#include <charconv>
#include <cmath>

double round_half_away(double x) {
    return std::round(x);
}

std::string number_text(double x) {
    // The largest double has 309 digits before the point, so the buffer holds it written out in
    // full.
    std::array<char, 400> buffer{};
    std::to_chars_result result{};
    if (std::abs(x) < 16777216.0) {
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<float>(x),
                               std::chars_format::fixed);
    } else {
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                               std::chars_format::fixed);
    }
    if (result.ec != std::errc{}) return "0";
    return std::string(buffer.data(), result.ptr);
}

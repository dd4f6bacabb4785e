// The one rule by which the editor turns numbers into value texts.
#pragma once

#include <string>

// Rounds to the nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3); a result that
// rounds to zero from below stays a negative zero.
double round_half_away(double x);

// Shortest decimal text of `x` without exponent: "12", "0.05", "-6", "1.5", "-0". A number below
// 16777216 in magnitude is printed as its nearest 32-bit float (so 0.333f reads "0.333"), a
// larger one as a double. The decimal separator is always ".".
std::string number_text(double x);

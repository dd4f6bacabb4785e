// Transcendental functions over short arrays of doubles (one value per voice), evaluated several
// lanes at a time with SLEEF's vector functions (1-ulp accuracy). The widest instruction set the
// processor offers is chosen once at start-up, so the same binary runs on machines without AVX.
#pragma once

#include <cstddef>

namespace dorv::batch {

// In place: x[i] := f(x[i]) for i in 0..n-1.
void exp2(double* x, std::size_t n);
void tan(double* x, std::size_t n);
void tanh(double* x, std::size_t n);

// The instruction set in use: "avx512f", "avx2" or "sse2" (or "scalar" off x86-64).
const char* isa_name();

}  // namespace dorv::batch

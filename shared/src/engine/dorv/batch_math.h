// Transcendental functions over short arrays of doubles (one value per voice), evaluated several
// lanes at a time with SLEEF's vector functions (1-ulp accuracy). The widest instruction set the
// processor offers is chosen once at start-up, so the same binary runs on machines without AVX.
#pragma once

#include <cstddef>
#include <span>

namespace dorv::batch {

// In place: x[i] := f(x[i]) for i in 0..n-1.
void exp2(double* x, std::size_t n);
void tan(double* x, std::size_t n);
void tanh(double* x, std::size_t n);

// The instruction set in use: "avx512f", "avx2" or "sse2" (or "scalar" off x86-64).
const char* isa_name();

// One implementation of the three functions for one instruction set.
struct KernelSet {
    void (*exp2)(double*, std::size_t);
    void (*tan)(double*, std::size_t);
    void (*tanh)(double*, std::size_t);
    const char* name;
};

// Every implementation this processor can run, the one in use first (so tests can compare the
// narrower ones, which other machines use, against the reference).
std::span<const KernelSet> supported_kernel_sets();

}  // namespace dorv::batch

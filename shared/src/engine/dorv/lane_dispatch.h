// How the voice loop picks its instruction set and vector width at run time.
#pragma once

#include <cstddef>

// The voice loop is compiled for the wider instruction sets as well and the best one the
// processor offers is picked at load time. Floating-point contraction stays off (ISO mode), so
// every version computes the same values.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define DORV_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
// The lane stages of each width are built once, for the instruction set on which lane_width()
// picks that width (the two narrower sets would never run them): their attribute goes on every
// declaration of them.
#define DORV_WIDTH_8 __attribute__((target("arch=x86-64-v4")))
#define DORV_WIDTH_4 __attribute__((target("arch=x86-64-v3")))
#else
#define DORV_CLONES
#define DORV_WIDTH_8
#define DORV_WIDTH_4
#endif

namespace dorv {

// The vector width the lanes run at: the widest the processor has.
inline std::size_t lane_width() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    // The whole instruction set each width's stages are built for (DORV_WIDTH_8, DORV_WIDTH_4).
    static const std::size_t width = __builtin_cpu_supports("x86-64-v4")   ? 8
                                     : __builtin_cpu_supports("x86-64-v3") ? 4
                                                                           : 2;
    return width;
#elif defined(__x86_64__) && defined(__GNUC__)
    static const std::size_t width = __builtin_cpu_supports("avx512f") ? 8
                                     : __builtin_cpu_supports("avx2")  ? 4
                                                                       : 2;
    return width;
#else
    return 2;
#endif
}

}  // namespace dorv

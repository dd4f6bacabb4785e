/*
 * Applies exp2, tan or tanh in place to arrays of doubles by calling through a table of function
 * pointers. Macros stamp out one kernel per function and instruction set, and find_supported()
 * lists the sets this processor can run, widest first. That list is built on the first call that
 * needs it and then kept in a static. The public functions forward to its first entry, while
 * supported_kernel_sets() exposes the whole list. Without x86-64 and a GNU-compatible compiler,
 * the list holds one set of plain loops over the standard library.
 */
#include "engine/dorv/batch_math.h"

#include <array>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#define DORV_HAVE_SLEEF 1
#include <immintrin.h>
#include <sleef.h>

// sleef.h declares the wider variants only when the whole file is compiled for that instruction
// set; here they are called only from functions compiled for it, after a run-time check.
extern "C" {
__m256d Sleef_exp2d4_u10avx2(__m256d);
__m256d Sleef_tand4_u10avx2(__m256d);
__m256d Sleef_tanhd4_u10avx2(__m256d);
__m512d Sleef_exp2d8_u10avx512f(__m512d);
__m512d Sleef_tand8_u10avx512f(__m512d);
__m512d Sleef_tanhd8_u10avx512f(__m512d);
}
#endif

namespace dorv::batch {
namespace {

// Only the first count entries of sets are filled; the pointers after them are indeterminate and
// must not be called.
struct Supported {
    // The capacity matches the x86-64 branch, which adds up to three sets; a further instruction
    // set needs a larger array.
    std::array<KernelSet, 3> sets;
    std::size_t count = 0;
};

#ifdef DORV_HAVE_SLEEF

// Each kernel runs full vectors, then pads the tail into one more vector (lanes past n are
// computed from zeros and dropped).
#define DORV_SSE2_KERNEL(fn, sleef_fn)                           \
    void fn##_sse2(double* x, std::size_t n) {                   \
        std::size_t i = 0;                                       \
        for (; i + 2 <= n; i += 2) {                             \
            _mm_storeu_pd(x + i, sleef_fn(_mm_loadu_pd(x + i))); \
        }                                                        \
        if (i < n) {                                             \
            alignas(16) double tail[2] = {x[i], 0.0};            \
            _mm_store_pd(tail, sleef_fn(_mm_load_pd(tail)));     \
            x[i] = tail[0];                                      \
        }                                                        \
    }

// With n = 6 the loop handles x[0..3] and stops at i = 4; the tail becomes {x[4], x[5], 0, 0} and
// only its first two results are copied back, so nothing past x[n-1] is read or written. The
// target attribute lets this one function use AVX2 and FMA while the rest of the file stays at the
// baseline.
#define DORV_AVX2_KERNEL(fn, sleef_fn)                                             \
    __attribute__((target("avx2,fma"))) void fn##_avx2(double* x, std::size_t n) { \
        std::size_t i = 0;                                                         \
        for (; i + 4 <= n; i += 4) {                                               \
            _mm256_storeu_pd(x + i, sleef_fn(_mm256_loadu_pd(x + i)));             \
        }                                                                          \
        if (i < n) {                                                               \
            alignas(32) double tail[4] = {0.0, 0.0, 0.0, 0.0};                     \
            for (std::size_t j = 0; i + j < n; ++j)                                \
                tail[j] = x[i + j];                                                \
            _mm256_store_pd(tail, sleef_fn(_mm256_load_pd(tail)));                 \
            for (std::size_t j = 0; i + j < n; ++j)                                \
                x[i + j] = tail[j];                                                \
        }                                                                          \
    }

// A mask replaces the tail array here. With n = 11 the loop stops at i = 8, three values remain
// and the mask is (1 << 3) - 1 = 7: lanes 0 to 2 are loaded, the others read as zero, and the
// masked store leaves memory past x[10] untouched. At most 7 values remain, so the mask fits its 8
// bits.
#define DORV_AVX512_KERNEL(fn, sleef_fn)                                            \
    __attribute__((target("avx512f"))) void fn##_avx512(double* x, std::size_t n) { \
        std::size_t i = 0;                                                          \
        for (; i + 8 <= n; i += 8) {                                                \
            _mm512_storeu_pd(x + i, sleef_fn(_mm512_loadu_pd(x + i)));              \
        }                                                                           \
        if (i < n) {                                                                \
            const __mmask8 mask = static_cast<__mmask8>((1u << (n - i)) - 1u);      \
            const __m512d v = _mm512_maskz_loadu_pd(mask, x + i);                   \
            _mm512_mask_storeu_pd(x + i, mask, sleef_fn(v));                        \
        }                                                                           \
    }

DORV_SSE2_KERNEL(exp2, Sleef_exp2d2_u10sse2)
DORV_SSE2_KERNEL(tan, Sleef_tand2_u10sse2)
DORV_SSE2_KERNEL(tanh, Sleef_tanhd2_u10sse2)
DORV_AVX2_KERNEL(exp2, Sleef_exp2d4_u10avx2)
DORV_AVX2_KERNEL(tan, Sleef_tand4_u10avx2)
DORV_AVX2_KERNEL(tanh, Sleef_tanhd4_u10avx2)
DORV_AVX512_KERNEL(exp2, Sleef_exp2d8_u10avx512f)
DORV_AVX512_KERNEL(tan, Sleef_tand8_u10avx512f)
DORV_AVX512_KERNEL(tanh, Sleef_tanhd8_u10avx512f)

Supported find_supported() {
    __builtin_cpu_init();
    Supported s;
    // The order of these tests is the order of preference, because kernels() takes entry 0.
    if (__builtin_cpu_supports("avx512f")) {
        s.sets[s.count++] = {exp2_avx512, tan_avx512, tanh_avx512, "avx512f"};
    }
    // Both features are tested because the AVX2 kernels are compiled for both.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        s.sets[s.count++] = {exp2_avx2, tan_avx2, tanh_avx2, "avx2"};
    }
    // Added without a test, so the list is never empty and entry 0 is valid.
    s.sets[s.count++] = {exp2_sse2, tan_sse2, tanh_sse2, "sse2"};  // every x86-64 has SSE2
    return s;
}

#else

void exp2_scalar(double* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::exp2(x[i]);
}
void tan_scalar(double* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::tan(x[i]);
}
void tanh_scalar(double* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::tanh(x[i]);
}

Supported find_supported() {
    Supported s;
    s.sets[s.count++] = {exp2_scalar, tan_scalar, tanh_scalar, "scalar"};
    return s;
}

#endif

// The language runs this initialisation once, even when several threads arrive together. The
// static also keeps the references and spans handed out below valid.
const Supported& supported() {
    static const Supported s = find_supported();
    return s;
}

const KernelSet& kernels() {
    return supported().sets[0];
}

}  // namespace

// The array needs no particular alignment, and n = 0 leaves it untouched. Each call costs an
// indirect jump, so one call over a long array is cheaper than many short ones.
void exp2(double* x, std::size_t n) {
    kernels().exp2(x, n);
}
void tan(double* x, std::size_t n) {
    kernels().tan(x, n);
}
void tanh(double* x, std::size_t n) {
    kernels().tanh(x, n);
}
const char* isa_name() {
    return kernels().name;
}

// Limited to count, so the unfilled entries stay out of the caller's reach.
std::span<const KernelSet> supported_kernel_sets() {
    return {supported().sets.data(), supported().count};
}

}  // namespace dorv::batch

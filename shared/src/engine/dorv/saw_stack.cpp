#include "engine/dorv/saw_stack.h"

#include <cmath>

namespace dorv {

// The per-sample loops are built for several instruction sets and the widest one the processor
// has is picked at load time; the results are the same on every one.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__linux__)
#define DORV_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define DORV_VECTOR_CLONES
#endif

namespace {

// Band-limited edge of one saw (the two-sample polynomial residual at the wrap), written with
// selects instead of branches; inv is 1 / dt, or 0 when dt is 0 (then both tests fail).
inline double saw_edge(double t, double dt, double inv) {
    const double x1 = t * inv;
    const double rising = 2.0 * x1 - x1 * x1 - 1.0;
    const double x2 = (t - 1.0) * inv;
    const double falling = x2 * x2 + 2.0 * x2 + 1.0;
    const double late = std::isgreater(t, 1.0 - dt) ? falling : 0.0;
    return std::isless(t, dt) ? rising : late;
}

template <bool band_limited>
inline void step_lanes(SawStack& s, SawStack::Lanes& weighted) {
    for (std::size_t i = 0; i < SawStack::lanes; ++i) {
        const double p = s.phase[i];
        const double dt = s.increment[i];
        double v = 2.0 * p - 1.0;
        if constexpr (band_limited) v -= saw_edge(p, dt, s.inverse_increment[i]);
        const double next = p + dt;
        s.phase[i] = std::isgreaterequal(next, 1.0) ? next - 1.0 : next;
        weighted[i] = v * s.weight[i];
    }
}

}  // namespace

void SawStack::set_shape(const std::array<double, size>& ratios,
                         const std::array<double, size>& weights, double sample_rate) {
    ratio_step.fill(0.0);
    inverse_ratio_step.fill(0.0);
    weight.fill(0.0);
    for (std::size_t j = 0; j < size; ++j) {
        for (std::size_t first : {std::size_t{0}, second}) {
            ratio_step[first + j] = ratios[j] / sample_rate;
            inverse_ratio_step[first + j] = sample_rate / ratios[j];
            weight[first + j] = weights[j];
        }
    }
}

DORV_VECTOR_CLONES void SawStack::set_increments(double f1, double f2) {
    // 1 / (f x ratio / rate) as (1 / f) x (rate / ratio): one division per stack.
    const double inverse_f1 = saw_inverse_frequency(f1);
    const double inverse_f2 = saw_inverse_frequency(f2);
    for (std::size_t i = 0; i < lanes; ++i) {
        saw_increment(i < second ? f1 : f2, i < second ? inverse_f1 : inverse_f2, ratio_step[i],
                      inverse_ratio_step[i], max_increment, increment[i], inverse_increment[i]);
    }
}

void SawStack::restart() {
    phase.fill(0.0);
}

void SawStack::reset() {
    phase.fill(0.0);
    increment.fill(0.0);
    inverse_increment.fill(0.0);
    anti_alias = false;
}

DORV_VECTOR_CLONES std::array<double, 2> SawStack::step(double scale) {
    alignas(64) Lanes weighted;
    if (anti_alias) {
        step_lanes<true>(*this, weighted);
    } else {
        step_lanes<false>(*this, weighted);
    }
    double s1 = 0.0;
    double s2 = 0.0;
    for (std::size_t j = 0; j < size; ++j) {
        s1 += weighted[j];
        s2 += weighted[second + j];
    }
    return {s1 * scale, s2 * scale};
}

}  // namespace dorv

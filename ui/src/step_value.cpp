/*
 * Turns an option's index into a float, unclamped: 5 of 5 gives 1.25.
 */
#include "step_value.h"

float StepValue::normalized(int index, int steps) const {
    if (steps < 2) return 0.0f;
    return static_cast<float>(static_cast<double>(index) / (steps - 1.0));
}

/*
 * Defines the width-4 specialisation of run_lanes over run_lanes_in<4>, with DORV_WIDTH_4
 * selecting that width's instruction set.
 */
#include "engine/dorv/lane_runs.h"
#include "engine/dorv/voice_lane_stages.h"

namespace dorv {

template <>
DORV_WIDTH_4 void DorvEngine::run_lanes<4>(const LaneRuns& runs, const StretchControl& control,
                                           LaneLayout layout) {
    run_lanes_in<4>(runs, control, layout);
}

}  // namespace dorv

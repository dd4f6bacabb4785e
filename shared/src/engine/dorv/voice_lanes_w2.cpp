/*
 * Defines the width-2 specialisation of run_lanes, which passes its arguments unchanged to
 * run_lanes_in<2>.
 */
#include "engine/dorv/lane_runs.h"
#include "engine/dorv/voice_lane_stages.h"

namespace dorv {

template <>
void DorvEngine::run_lanes<2>(const LaneRuns& runs, const StretchControl& control,
                              LaneLayout layout) {
    run_lanes_in<2>(runs, control, layout);
}

}  // namespace dorv

// DorvEngine::run_lanes at each vector width, each version built in a file of its own
// (voice_lanes_w2.cpp, ...) for the instruction set on which the engine runs that width.
#pragma once

#include "engine/dorv/dorv_engine.h"
#include "engine/dorv/lane_dispatch.h"

namespace dorv {

template <>
void DorvEngine::run_lanes<2>(const LaneRuns& runs, const StretchControl& control,
                              LaneLayout layout);
template <>
DORV_WIDTH_4 void DorvEngine::run_lanes<4>(const LaneRuns& runs, const StretchControl& control,
                                           LaneLayout layout);
template <>
DORV_WIDTH_8 void DorvEngine::run_lanes<8>(const LaneRuns& runs, const StretchControl& control,
                                           LaneLayout layout);

}  // namespace dorv

// What the editor side may ask of the host: parameter gestures and changes, and the saved state.
#pragma once

#include "framework/param_list.h"
#include "framework/saved_state.h"

namespace fw {

class EditorContext {
  public:
    virtual ~EditorContext() = default;
    // [any thread]
    virtual void begin_set_parameter(const ParamRef& param) = 0;
    // [any thread] Queues the change for the audio thread; applied after its next block.
    virtual void set_parameter_normalized(const ParamRef& param, float normalized) = 0;
    // [any thread]
    virtual void end_set_parameter(const ParamRef& param) = 0;
    // [any thread] The current state built from the parameters' values.
    virtual SavedState get_state() = 0;
    // [any thread, never the audio thread] Hands the state to the plugin and returns once it has
    // been applied; false when it could not be applied.
    virtual bool set_state(const SavedState& state) = 0;
};

}  // namespace fw

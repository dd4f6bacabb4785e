// What the kit's non-UI threads send toward the window. Each call posts a closure to the UI
// event loop (single values reported before the loop takes them share one) and never waits for
// it; the closure does nothing unless it runs on the UI thread while the window still exists, and
// a post after the loop has ended is dropped. Tests put a recorder in its place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor_kit/kit_records.h"

namespace editor_kit {

// Where a value written back into the window comes from. An `own` value is one that a control of
// the window sent, coming back from the pump or the host; the window may have sent newer ones
// since. Everything else (preset loads included) is `outside` and always shown.
enum class ValueOrigin { outside, own };

class KitUiPort {
  public:
    virtual ~KitUiPort() = default;
    // [any thread] Shows one value the plugin now holds.
    virtual void update_param(std::string id, float value, ValueOrigin origin) = 0;
    // [any thread] Shows each value in list order.
    virtual void update_params(std::vector<ParamChange> changes, ValueOrigin origin) = 0;
    // [any thread] The browser list and, when given, the current preset name.
    virtual void set_preset_list(std::vector<std::string> names,
                                 std::optional<std::string> current) = 0;
    // [any thread] Rewrites every parameter display from the parameter set.
    virtual void refresh_all_params() = 0;
    // [any thread] A short-lived thread posts refresh_all_params 120 ms from now.
    virtual void refresh_all_params_later() = 0;
};

}  // namespace editor_kit

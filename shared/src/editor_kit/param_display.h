// What the editor writes into the window, on the UI thread: parameter values in the window's
// typed form, highlight flags, the preset list, the keyboard display.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/src/editor/editor_shared.h"

class MainWindow;
struct SynthParams;

namespace editor_kit {

// [UI thread] A new window, or the toolkit's error text.
std::expected<std::unique_ptr<MainWindow>, std::string> create_main_window();

// [UI thread] One normalized value into the window: a float as is, an enum as its step index, a
// switch on from 0.5. vca_sustain / ctrl_delay also set their dual display; a repeat above
// 0.001 sets it to 0. Composite and unknown ids change nothing.
void show_param_value(MainWindow& window, std::string_view id, float value);
// [UI thread] A value the window itself sent, coming back from the pump or the host: shown as
// show_param_value does only while it is the last one the window sent for the id. An older one
// would put a control that the user is still turning back behind the user's newer input.
void show_own_value(MainWindow& window, std::string_view id, float value);
// [UI thread] Every value from the parameter set; the dual displays from both values of a pair.
void refresh_all_params(MainWindow& window, SynthParams& params);
// [UI thread] Nothing for vca_hold_switch, composite or unknown ids.
void set_param_highlight(MainWindow& window, std::string_view id, bool on);
// [UI thread] Voice count and held notes. The held notes are copied under their lock and the
// window's model is updated after it is released, so the audio thread never waits on the UI.
void refresh_keyboard_display(MainWindow& window, const EditorShared& shared);
// [UI thread] A new list model of the names; with a current name also preset_name and
// save_as_name.
void set_preset_list(MainWindow& window, const std::vector<std::string>& names,
                     const std::optional<std::string>& current);

}  // namespace editor_kit

// Whether a display platform can start, found out before the toolkit is asked: Qt ends the
// process when no platform it tries can start (a DISPLAY naming no X server, a QT_QPA_PLATFORM
// that names no plugin, a Wayland socket nobody listens on), so the editor's failure to open
// would never reach the host.
#pragma once

#include <expected>
#include <string>

namespace editor_kit {

// [UI thread, before the QGuiApplication exists] The platform to start: the first entry of
// QT_QPA_PLATFORM (a list separated by ";", each "name" or "name:arguments") whose plugin exists
// and loads and, for xcb and wayland, whose display accepts a connection. Without
// QT_QPA_PLATFORM: wayland when WAYLAND_DISPLAY is set, then xcb. Otherwise the reasons.
std::expected<std::string, std::string> probe_display_platform();

}  // namespace editor_kit

// Whether a display platform can start, found out before the toolkit is asked: Qt ends the
// process when no platform it tries can start (a DISPLAY naming no X server, a QT_QPA_PLATFORM
// that names no plugin, a Wayland socket nobody listens on), so the editor's failure to open
// would never reach the host.
#pragma once

#include <expected>
#include <memory>
#include <string>

namespace editor_kit {

struct ProbedPlatform {
    std::string name;
    // The probe's own connection to the X display, to be dropped once the toolkit holds its own:
    // an X server that sees its last client go resets, and the toolkit's connection made just
    // then finds no server (a bare X server with no other client, as a kiosk or a test has).
    std::shared_ptr<void> display_hold;
};

// [UI thread, before the QGuiApplication exists] The platform to start: the first entry of
// QT_QPA_PLATFORM (a list separated by ";", each "name" or "name:arguments") whose plugin exists
// and loads and, for xcb and wayland, whose display accepts a connection. Without
// QT_QPA_PLATFORM: wayland when WAYLAND_DISPLAY is set, then xcb. Otherwise the reasons.
std::expected<ProbedPlatform, std::string> probe_display_platform();

}  // namespace editor_kit

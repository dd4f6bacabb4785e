// Where there is no session bus, the D-Bus library starts one for the first client that asks
// (through dbus-launch on the X display), and that bus outlives the program. The toolkit asks for
// it (for the accessibility bridge) as soon as it starts.
#pragma once

namespace editor_kit {

// [UI thread, before the QGuiApplication] Without a session bus (no DBUS_SESSION_BUS_ADDRESS and
// no socket at $XDG_RUNTIME_DIR/bus) gives the process a bus address that cannot be reached, so
// that nothing starts one: accessibility is off then.
void prevent_session_bus_autolaunch();

}  // namespace editor_kit

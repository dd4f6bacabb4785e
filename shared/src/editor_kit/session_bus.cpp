#include "editor_kit/session_bus.h"

#include <QByteArray>
#include <QtGlobal>
#include <string>

#include <sys/stat.h>

namespace editor_kit {

void prevent_session_bus_autolaunch() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    // The D-Bus library's own default, before it falls back to starting a bus.
    if (const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"); !runtime.isEmpty()) {
        const std::string bus = runtime.toStdString() + "/bus";
        struct stat info {};
        if (stat(bus.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return;
    }
    // A transport the library does not know: every connection fails at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

}  // namespace editor_kit

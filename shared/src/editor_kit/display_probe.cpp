/*
 * Finds a Qt platform that can start by trying candidates in order and returning the first that
 * passes. A candidate passes when its plugin loads and, for xcb and wayland, a connection to the
 * display succeeds. The candidates come from QT_QPA_PLATFORM or, without it, from the display
 * variables. Each failure yields a reason, and the reasons are joined into one message when no
 * candidate is left. A successful X connection travels out with the result, while the Wayland one
 * is closed at once.
 */
#include "editor_kit/display_probe.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace editor_kit {

namespace {

// Unset and empty variables read the same here, so callers test only for an empty string.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The folders Qt looks for platform plugins in, in its order.
QStringList platform_plugin_dirs() {
    QStringList dirs;
    // This variable names the plugin folder itself, so nothing is appended, unlike the two sources
    // below.
    if (const std::string own = env("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.empty())
        dirs << QString::fromStdString(own);
    for (const QString& dir :
         QString::fromStdString(env("QT_PLUGIN_PATH")).split(':', Qt::SkipEmptyParts)) {
        // QT_PLUGIN_PATH lists plugin roots: "/a:/b" gives "/a/platforms" and "/b/platforms".
        dirs << dir + "/platforms";
    }
    dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
    return dirs;
}

// Loads the plugin whose metadata lists `name` among its keys (as Qt matches them, ignoring
// case); the reason when there is none or it does not load.
std::expected<void, std::string> load_platform_plugin(const QString& name) {
    const QStringList dirs = platform_plugin_dirs();
    for (const QString& dir : dirs) {
        for (const QString& file : QDir(dir).entryList({"*.so"}, QDir::Files)) {
            QPluginLoader loader(dir + "/" + file);
            // The metadata is read without loading the library, so plugins that do not match are
            // never run.
            const QJsonArray keys =
                loader.metaData().value("MetaData").toObject().value("Keys").toArray();
            bool match = false;
            for (const auto& key : keys)
                match = match || key.toString().compare(name, Qt::CaseInsensitive) == 0;
            if (!match) continue;
            // Qt loads the same library next; one that cannot load would end the process there.
            if (!loader.load()) {
                // The first match decides: a copy in a later folder is not tried.
                return std::unexpected("the Qt platform plugin '" + name.toStdString() +
                                       "' cannot be loaded: " + loader.errorString().toStdString());
            }
            // The loader's destructor does not unload the library, so the plugin stays in the
            // process.
            return {};
        }
    }
    return std::unexpected("no Qt platform plugin '" + name.toStdString() + "' in " +
                           dirs.join(", ").toStdString());
}

// The connection made is kept open by the caller (see ProbedPlatform::display_hold).
std::expected<std::shared_ptr<void>, std::string> x_display_reachable() {
    const std::string display = env("DISPLAY");
    if (display.empty()) return std::unexpected(std::string("DISPLAY is not set"));
    // xcb_connect returns a connection object even on failure, and that too has to be given to
    // xcb_disconnect. The deleter does so on the error return below as well as when the last
    // holder lets go.
    std::shared_ptr<void> connection(xcb_connect(display.c_str(), nullptr), [](void* c) {
        xcb_disconnect(static_cast<xcb_connection_t*>(c));
    });
    if (xcb_connection_has_error(static_cast<xcb_connection_t*>(connection.get())) != 0)
        return std::unexpected("cannot connect to the X display '" + display + "'");
    return connection;
}

// The socket libwayland-client connects to: WAYLAND_DISPLAY (default "wayland-0"), an absolute
// path or one under XDG_RUNTIME_DIR.
std::expected<void, std::string> wayland_display_reachable() {
    std::string path = env("WAYLAND_DISPLAY");
    if (path.empty()) path = "wayland-0";
    // With XDG_RUNTIME_DIR at "/run/user/1000", "wayland-0" becomes "/run/user/1000/wayland-0".
    // The default above keeps `path` from being empty, which `front()` requires.
    if (path.front() != '/') {
        const std::string runtime = env("XDG_RUNTIME_DIR");
        if (runtime.empty()) return std::unexpected(std::string("XDG_RUNTIME_DIR is not set"));
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // `>=` keeps one byte for the terminating null that the copy below includes.
    if (path.size() >= sizeof address.sun_path)
        return std::unexpected("the Wayland socket path '" + path + "' is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Saved before `close`, which may overwrite errno.
    const int why = errno;
    close(fd);
    if (!ok) {
        return std::unexpected("the Wayland display '" + path +
                               "' does not accept connections: " + std::strerror(why));
    }
    return {};
}

// Checks the plugin before the display, so a missing plugin is reported without contacting a
// server. The result keeps the whole entry, arguments included.
std::expected<ProbedPlatform, std::string> platform_reachable(const std::string& entry) {
    // "xcb:arg" is looked up as "xcb"; without a colon `find` gives npos and `substr` takes the
    // whole entry.
    const QString name = QString::fromStdString(entry.substr(0, entry.find(':')));
    if (auto plugin = load_platform_plugin(name); !plugin) return std::unexpected(plugin.error());
    if (name.compare("xcb", Qt::CaseInsensitive) == 0) {
        auto hold = x_display_reachable();
        if (!hold) return std::unexpected(hold.error());
        return ProbedPlatform{entry, std::move(*hold)};
    }
    // A prefix test, so that variants such as "wayland-egl" are checked against the socket too.
    if (name.startsWith("wayland", Qt::CaseInsensitive)) {
        if (auto reachable = wayland_display_reachable(); !reachable)
            return std::unexpected(reachable.error());
    }
    return ProbedPlatform{entry, nullptr};  // offscreen, minimal and the others need no server
}

}  // namespace

std::expected<ProbedPlatform, std::string> probe_display_platform() {
    std::vector<std::string> entries;
    const std::string named = env("QT_QPA_PLATFORM");
    if (!named.empty()) {
        for (const QString& entry : QString::fromStdString(named).split(';', Qt::SkipEmptyParts))
            entries.push_back(entry.toStdString());
    } else {
        if (env("DISPLAY").empty() && env("WAYLAND_DISPLAY").empty()) {
            return std::unexpected(
                std::string("no display: neither DISPLAY nor WAYLAND_DISPLAY is set"));
        }
        if (!env("WAYLAND_DISPLAY").empty()) entries.push_back("wayland");
        // Added even when DISPLAY is unset: if wayland fails, the message then also says that
        // DISPLAY is not set.
        entries.push_back("xcb");
    }
    std::string reasons;
    // A failed entry only adds its reason, so "wayland;xcb" falls through to xcb, and both reasons
    // appear if that fails as well.
    for (const auto& entry : entries) {
        auto reachable = platform_reachable(entry);
        if (reachable) return reachable;
        if (!reasons.empty()) reasons += "; ";
        reasons += reachable.error();
    }
    // Reached without a reason when the variable holds only separators, such as ";;", and so gives
    // no entries.
    if (reasons.empty()) reasons = "QT_QPA_PLATFORM names no platform";
    return std::unexpected(reasons);
}

}  // namespace editor_kit

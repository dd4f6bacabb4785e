/*
 * Looks an icon's path data up by name in a fixed table compiled into the program. The core lookup
 * works on string views and hands back a view of a string literal; the QML method wraps it,
 * converting the name to UTF-8 on the way in and the path to a QString on the way out. A name
 * without an entry still gets something drawable.
 */
#include "icon_paths.h"

#include <array>
#include <utility>

namespace {

constexpr std::string_view dash = "M 3 8 L 13 8";

// The declared size has to match the entries: too many do not compile, while missing ones would
// become empty pairs that an empty name matches. Full circles, as in "solo", are two half arcs,
// because an SVG arc that ends where it starts draws nothing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> icons{{
    {"chevron-left", "M 10 3 L 6 8 L 10 13"},
    {"chevron-right", "M 6 3 L 10 8 L 6 13"},
    {"chevron-up", "M 3 11 L 8 6 L 13 11"},
    {"chevron-down", "M 3 6 L 8 11 L 13 6"},
    {"undo", "M 4 9 A 4.5 4.5 0 1 1 7 13 M 4 13 L 4 9 L 8 9"},
    {"redo", "M 12 9 A 4.5 4.5 0 1 0 9 13 M 12 13 L 12 9 L 8 9"},
    {"save",
     "M 3 2 L 11 2 L 11 6 L 5 6 L 5 2 M 3 2 L 3 13 L 13 13 L 13 2 L 11 2 M 5 10 L 11 10 M 6 13 "
     "L 6 10 L 10 10 L 10 13"},
    {"power", "M 8 2 L 8 9 M 4.5 3.8 A 5.4 5.4 0 1 0 11.5 3.8"},
    {"check", "M 3 8 L 7 12 L 13 4"},
    {"link",
     "M 6.5 9.5 L 9.5 6.5 M 5 11.5 A 3 3 0 0 1 5 5.5 L 6.5 4 M 11 4.5 A 3 3 0 0 0 11 10.5 L 9.5 "
     "12"},
    {"lock",
     "M 5.5 7 L 5.5 5.2 A 2.5 2.5 0 0 1 10.5 5.2 L 10.5 7 M 3.5 7 L 12.5 7 L 12.5 14 L 3.5 14 Z "
     "M 8 10 L 8 11.5"},
    {"unlock",
     "M 5.5 7 L 5.5 5.2 A 2.5 2.5 0 0 1 10.5 5.2 M 3.5 7 L 12.5 7 L 12.5 14 L 3.5 14 Z M 8 10 L "
     "8 11.5"},
    {"settings",
     "M 8 5.6 A 2.4 2.4 0 1 0 8 10.4 A 2.4 2.4 0 1 0 8 5.6 M 8 1.5 L 8 3.6 M 8 12.4 L 8 14.5 M "
     "1.5 8 L 3.6 8 M 12.4 8 L 14.5 8 M 3.4 3.4 L 4.9 4.9 M 11.1 11.1 L 12.6 12.6 M 12.6 3.4 L "
     "11.1 4.9 M 4.9 11.1 L 3.4 12.6"},
    {"solo",
     "M 8 2 A 6 6 0 1 0 8 14 A 6 6 0 1 0 8 2 M 8 6.5 A 1.5 1.5 0 1 0 8 9.5 A 1.5 1.5 0 1 0 8 "
     "6.5"},
    {"mute", "M 3 6 L 6 6 L 10 3 L 10 13 L 6 10 L 3 10 Z M 12 6 L 15 9 M 15 6 L 12 9"},
    {"bypass", "M 8 2 A 6 6 0 1 0 8 14 A 6 6 0 1 0 8 2 M 4 4 L 12 12"},
    {"truepeak", "M 2 9 L 5 9 L 6.5 3 L 8.5 13 L 10 6 L 11 9 L 14 9"},
    {"brickwall",
     "M 2 3 L 14 3 M 2 7 L 14 7 M 2 11 L 14 11 M 5 3 L 5 7 M 9 3 L 9 7 M 5 7 L 5 11 M 9 7 L 9 "
     "11 M 12 7 L 12 11 M 3 3 L 3 7 M 7 7 L 7 11 M 11 3 L 11 7"},
    {"adaptive", "M 2 12 C 6 12 5 4 14 4"},
    {"compressor", "M 8 2 L 8 6 M 5 4.5 L 8 7.5 L 11 4.5 M 8 14 L 8 10 M 5 11.5 L 8 8.5 L 11 11.5"},
    {"bell",
     "M 8 2 A 4 4 0 0 1 12 6 L 12 10 L 13 12 L 3 12 L 4 10 L 4 6 A 4 4 0 0 1 8 2 Z M 6.5 12 A "
     "1.5 1.5 0 0 0 9.5 12"},
    {"headphones",
     "M 3 14 L 3 9 A 5 5 0 0 1 13 9 L 13 14 M 2 11 L 5 11 L 5 14 M 11 11 L 14 11 L 14 14"},
    {"info", "M 8 2.5 A 5.5 5.5 0 1 0 8 13.5 A 5.5 5.5 0 1 0 8 2.5 M 8 7.4 L 8 11 M 8 5 L 8 5.1"},
    {"wave", "M 2 8 Q 4 3 6 8 T 10 8 T 14 8"},
}};

}  // namespace

std::string_view icon_path(std::string_view name) {
    for (const auto& [icon, path] : icons) {
        if (icon == name) return path;
    }
    return dash;
}

QString IconPaths::path(const QString& name) const {
    // The bytes need a named owner, since the view passed to the lookup does not keep them alive.
    const QByteArray utf8 = name.toUtf8();
    const std::string_view p = icon_path(std::string_view(utf8.constData(), utf8.size()));
    // The length is passed because a view promises no terminating zero; the paths are plain ASCII,
    // so Latin-1 reads them unchanged.
    return QString::fromLatin1(p.data(), static_cast<qsizetype>(p.size()));
}

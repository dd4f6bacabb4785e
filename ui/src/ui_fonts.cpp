/*
 * Walks a comma-separated list in order of preference and returns the first name that the font
 * database holds, ignoring case.
 */
#include "ui_fonts.h"

#include <QFontDatabase>
#include <QStringList>

QString UiFonts::first_installed(const QString& families) {
    const QStringList wanted = families.split(',', Qt::SkipEmptyParts);
    const QStringList installed = QFontDatabase::families();
    for (const QString& name : wanted) {
        const QString family = name.trimmed();
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    }
    return wanted.isEmpty() ? QString() : wanted.last().trimmed();
}

QString UiFonts::label_family() {
    // Resolved on the first call and kept for the process, so a font installed later is not picked
    // up.
    static const QString family =
        first_installed("Inter, Segoe UI, Roboto, Helvetica, Arial, sans-serif");
    return family;
}

QString UiFonts::readout_family() {
    static const QString family = first_installed("Cascadia Mono, Consolas, Segoe UI, monospace");
    return family;
}

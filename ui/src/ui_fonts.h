// UiFonts: the editor's two font family lists, each resolved to its first installed family
// (singleton `UiFonts` in QML). A list that names no installed family resolves to its last,
// generic entry, which fontconfig maps ("sans-serif", "monospace").
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class UiFonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Titles, labels and buttons.
    Q_PROPERTY(QString label_family READ label_family CONSTANT)
    // Value read-outs, small captions and the help text.
    Q_PROPERTY(QString readout_family READ readout_family CONSTANT)

  public:
    using QObject::QObject;

    // [UI thread] The first family of the comma-separated `families` that is installed.
    static QString first_installed(const QString& families);

    static QString label_family();
    static QString readout_family();
};

// DroppedFiles: which files a drag carries, for the window's file drop target (singleton
// `DroppedFiles` in QML). The files are the local-file URLs among the drag's URLs, in order;
// remote URLs and plain text are not files.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <string>

// [UI thread] The first file's full path in UTF-8, or none when the drag carries no file.
std::optional<std::string> first_dropped_file(const QList<QUrl>& urls);

class DroppedFiles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // [UI thread]
    Q_INVOKABLE static bool carries_files(const QList<QUrl>& urls);
    // [UI thread] The empty string when the drag carries no file.
    Q_INVOKABLE static QString first_file(const QList<QUrl>& urls);
};

// IconPaths: the icon button's table of 24 line icons, each a vector path in a 16 x 16 box
// (singleton `IconPaths` in QML).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <string_view>

// Path commands of the icon named `name` (exact, case-sensitive match); a name not in the table
// gives a horizontal dash.
std::string_view icon_path(std::string_view name);

class IconPaths : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // [UI thread]
    Q_INVOKABLE QString path(const QString& name) const;
};

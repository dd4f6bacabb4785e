// Byte offsets into the UTF-8 form of a text, as accessibility clients give them, turned into
// positions of the text input (UTF-16 code units).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class Utf8Offsets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // An offset below 1 gives 0; any other moves forward to the next character boundary, at
    // most to the end of the text.  [any thread]
    Q_INVOKABLE int text_position(const QString& text, int byte_offset) const;
};

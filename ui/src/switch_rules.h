// Rules shared by the on/off controls (singleton `SwitchRules` in QML): which key flips a
// focused switch or LED button, and where the toggle switch's thumb rests.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class SwitchRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // [UI thread] Space and Return flip, whatever modifiers are held; every other key, Tab
    // included, is left to the parent. `key` is a Qt::Key, `text` the event's text.
    Q_INVOKABLE bool is_flip_key(int key, const QString& text) const;
    // [UI thread] The thumb rests 2 px from the left end when off and 14 px from the right end
    // (2 px inside, 12 px thumb) when on.
    Q_INVOKABLE double thumb_x(bool on, double width) const;
};

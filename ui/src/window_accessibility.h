// The window's own accessible interfaces in place of Qt Quick's (singleton `WindowAccessibility`
// in QML): a caption interface for every text and the save field's name input interface, so that
// a screen reader is offered exactly the window's two edits and no other action.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQuickItem>

class WindowAccessibility : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // [UI thread] Makes `input` (a TextInput) the save field's name input, with `field` as the
    // receiver of its edits, and puts the window's interfaces in place for every item of the
    // window that `input` is in, also for those Qt Quick gave an interface already; items made
    // later get them when they are made.
    Q_INVOKABLE void attach_save_name(QQuickItem* input, QQuickItem* field);
};

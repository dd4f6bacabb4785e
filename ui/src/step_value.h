// The normalized value that a stepped control reports for one of its options.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class StepValue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // Option `index` of `steps` as index / (steps − 1), taken in double precision and passed as
    // a 32-bit float; 0 for a control of fewer than two options.  [any thread]
    Q_INVOKABLE float normalized(int index, int steps) const;
};

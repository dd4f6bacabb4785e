// CentredRow: a horizontal row of fixed-width cells, centred in the row's width (singleton
// `CentredRow` in QML). The DCO panel's strip and the ANTI-ALIAS toggle are such rows.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>

class CentredRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // [UI thread] Left edges of cells `widths` with `spacing` between neighbours. The surplus
    // over the cells' total is split equally before the first and after the last cell; a row
    // narrower than its cells starts at 0 and overflows to the right.
    Q_INVOKABLE QList<double> positions(const QList<double>& widths, double spacing,
                                        double width) const;
};

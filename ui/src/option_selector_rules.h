// The option selector's cells and selection (singleton `OptionSelectorRules` in QML): n equal
// cells tile the box from 0 to its width, and the cell whose row equals the selected index
// carries the mark.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

class OptionSelectorRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // [UI thread] Rows of the option repeater: the number of names, never below 0.
    Q_INVOKABLE int row_count(int names) const;
    // [UI thread] Width W / n and left edge i * (W / n) of cell i, the quotient taken in double
    // precision before the product, each stored as a 32-bit float. No cells, no width.
    Q_INVOKABLE float cell_width(double width, int count) const;
    Q_INVOKABLE float cell_x(int row, double width, int count) const;
    // [UI thread] Whether row `row` is the selected option; an index outside the rows marks none.
    Q_INVOKABLE bool is_selected(int selected_index, int row) const;
    // [UI thread] Name of row `row`; the empty string where the list has no such entry.
    Q_INVOKABLE QString option_text(const QStringList& options, int row) const;
};

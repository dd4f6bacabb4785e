/*
 * Sums the cells and their gaps, then steps across the row to give each cell its left edge.
 */
#include "centred_row.h"

QList<double> CentredRow::positions(const QList<double>& widths, double spacing,
                                    double width) const {
    double total = 0.0;
    for (double w : widths)
        total += w;
    if (!widths.isEmpty()) total += spacing * static_cast<double>(widths.size() - 1);

    // Widths 10 and 20 with spacing 4 in a row of 50 leave 16, so the edges are 8 and 22.
    const double surplus = width - total;
    double x = surplus > 0.0 ? surplus * 0.5 : 0.0;  // also when the width is NaN
    QList<double> result;
    result.reserve(widths.size());
    for (double w : widths) {
        result.append(x);
        x += w + spacing;
    }
    return result;
}

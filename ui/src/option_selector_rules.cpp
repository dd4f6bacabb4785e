/*
 * Splits a width into equal cells and answers which row is selected and what it is called, keeping
 * no state.
 */
#include "option_selector_rules.h"

#include <algorithm>
#include <cmath>

int OptionSelectorRules::row_count(int names) const {
    return std::max(names, 0);
}

float OptionSelectorRules::cell_width(double width, int count) const {
    if (count < 1) return 0.0f;
    return static_cast<float>(static_cast<double>(static_cast<float>(width)) / count);
}

float OptionSelectorRules::cell_x(int row, double width, int count) const {
    if (count < 1) return 0.0f;
    const double cell = static_cast<double>(static_cast<float>(width)) / count;
    return static_cast<float>(row * cell);
}

bool OptionSelectorRules::is_selected(int selected_index, int row) const {
    // Subtracting as doubles cannot overflow as ints could; two ints come this close only when
    // they are equal.
    return std::abs(static_cast<double>(selected_index) - static_cast<double>(row)) < 1e-6;
}

QString OptionSelectorRules::option_text(const QStringList& options, int row) const {
    // Checked first because QList's at() requires a valid index.
    if (row < 0 || row >= options.size()) return {};
    return options.at(row);
}

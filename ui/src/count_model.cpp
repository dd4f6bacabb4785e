/*
 * Serves row numbers as data from a single stored count; changing it resets the whole model, so
 * views rebuild their rows.
 */
#include "count_model.h"

#include <algorithm>

void CountModel::set_count(int count) {
    int rows = std::max(count, 0);
    // Compared after clamping, so setting -3 on an empty model neither resets it nor signals.
    if (rows == count_) return;
    beginResetModel();
    count_ = rows;
    endResetModel();
    emit count_changed();
}

int CountModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

QVariant CountModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_) return {};
    if (role == row_data_role || role == Qt::DisplayRole) return index.row();
    return {};
}

QHash<int, QByteArray> CountModel::roleNames() const {
    return {{row_data_role, "row_data"}};
}

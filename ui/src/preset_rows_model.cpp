/*
 * Exposes a window over a list of names as model rows. The wanted range is stored just as it was
 * set; the built range is that range clipped to the names, and rowCount and data read only the
 * built one. set_names resets the rows, while set_first and set_end let follow_window move the
 * edges.
 */
#include "preset_rows_model.h"

#include <algorithm>

void PresetRowsModel::set_names(const QStringList& names) {
    if (names == names_) return;
    beginResetModel();
    names_ = names;
    const int count = static_cast<int>(names_.size());
    // Only the built range is clipped, so a longer list can fill the wanted window later. A window
    // of 10 to 20 over 12 names builds rows 10 and 11.
    built_first_ = std::clamp(first_, 0, count);
    built_end_ = std::clamp(end_, built_first_, count);
    endResetModel();
    emit names_changed();
}

void PresetRowsModel::set_first(int first) {
    if (first == first_) return;
    first_ = first;
    follow_window();
    emit window_changed();
}

void PresetRowsModel::set_end(int end) {
    if (end == end_) return;
    end_ = end;
    follow_window();
    emit window_changed();
}

void PresetRowsModel::follow_window() {
    const int count = static_cast<int>(names_.size());
    const int first = std::clamp(first_, 0, count);
    // The bounds arrive one at a time, so `end_` may lie before `first` for a while; that counts
    // as an empty window.
    const int end = std::clamp(end_, first, count);
    if (first == built_first_ && end == built_end_) return;
    if (first >= built_end_ || end <= built_first_) {
        // Nothing kept: the new window starts empty at `first` and grows to `end` below.
        if (built_end_ > built_first_) {
            beginRemoveRows({}, 0, built_end_ - built_first_ - 1);
            built_end_ = built_first_;
            endRemoveRows();
        }
        built_first_ = built_end_ = first;
    }
    // The front edge goes first, because the row numbers at the back count from built_first_. From
    // [2, 8) to [4, 10), rows 0 to 1 are removed, then rows 4 to 5 inserted.
    if (first > built_first_) {
        beginRemoveRows({}, 0, first - built_first_ - 1);
        built_first_ = first;
        endRemoveRows();
    } else if (first < built_first_) {
        beginInsertRows({}, 0, built_first_ - first - 1);
        built_first_ = first;
        endInsertRows();
    }
    if (end < built_end_) {
        beginRemoveRows({}, end - built_first_, built_end_ - built_first_ - 1);
        built_end_ = end;
        endRemoveRows();
    } else if (end > built_end_) {
        beginInsertRows({}, built_end_ - built_first_, end - built_first_ - 1);
        built_end_ = end;
        endInsertRows();
    }
}

int PresetRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : built_end_ - built_first_;
}

QVariant PresetRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = built_first_ + index.row();
    if (role == list_index_role) return row;
    if (role == name_role || role == Qt::DisplayRole) return names_.at(row);
    return {};
}

QHash<int, QByteArray> PresetRowsModel::roleNames() const {
    return {{list_index_role, "list_index"}, {name_role, "name"}};
}

#include "note_list_model.h"

int NoteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(notes_.size());
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= notes_.size()) return {};
    return notes_[index.row()];
}

QHash<int, QByteArray> NoteListModel::roleNames() const {
    return {{Qt::DisplayRole, "note"}};
}

void NoteListModel::set_notes(const QList<int>& notes) {
    if (notes.size() != notes_.size()) {
        beginResetModel();
        notes_ = notes;
        endResetModel();
        return;
    }
    notes_ = notes;
    if (!notes_.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(notes_.size()) - 1));
}

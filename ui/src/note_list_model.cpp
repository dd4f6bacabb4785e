/*
 * Serves a list of ints as rows and applies a new list by difference. set_notes cuts surplus rows,
 * overwrites the differing ones in place, then appends what is left over. rowCount and data read
 * the same notes_, so its length changes only between a begin call and its end call.
 */
#include "note_list_model.h"

#include <algorithm>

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
    // Not QList's ==, which hands memcmp the null data of two empty lists.
    if (std::equal(notes.begin(), notes.end(), notes_.begin(), notes_.end())) return;
    const qsizetype common = std::min(notes.size(), notes_.size());
    if (notes.size() < notes_.size()) {
        // The last row is inclusive: going from 5 notes to 3 removes rows 3 to 4.
        beginRemoveRows({}, static_cast<int>(common), static_cast<int>(notes_.size()) - 1);
        notes_.resize(common);
        endRemoveRows();
    }
    // Going from 60 64 67 to 60 65 69 signals rows 1 and 2 together.
    for (qsizetype row = 0; row < common; ++row) {
        if (notes_[row] == notes[row]) continue;
        qsizetype last = row;
        while (last + 1 < common && notes_[last + 1] != notes[last + 1])
            ++last;
        for (qsizetype r = row; r <= last; ++r)
            notes_[r] = notes[r];
        emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(last)));
        row = last;
    }
    if (notes.size() > notes_.size()) {
        beginInsertRows({}, static_cast<int>(common), static_cast<int>(notes.size()) - 1);
        notes_.append(notes.mid(common));
        endInsertRows();
    }
    emit notes_changed();
}

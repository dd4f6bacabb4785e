// The notes the engine holds, as the on-screen keyboard shows them: a list model of note
// numbers with one role, so a repeater over it sees each entry as `modelData`.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>

class NoteListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows are kept: a row whose note changed is reported as changed (runs of them at once),
    // and only the rows past the shorter of the two lists are removed or added, so whatever
    // repeats over the list is given its new notes, not made anew. After the rows, one
    // notes_changed for the whole new list; an unchanged list reports nothing.  [UI thread]
    Q_INVOKABLE void set_notes(const QList<int>& notes);
    QList<int> notes() const { return notes_; }

  signals:
    void notes_changed();

  private:
    QList<int> notes_;
};

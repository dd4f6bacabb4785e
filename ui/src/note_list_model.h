// The notes the engine holds, as the on-screen keyboard shows them: a list model of note
// numbers with one role, so every repeater over it sees each entry as `modelData`.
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

    // Same length: each row is set again and reported as changed; another length replaces the
    // rows with a reset.  [UI thread]
    Q_INVOKABLE void set_notes(const QList<int>& notes);
    QList<int> notes() const { return notes_; }

  private:
    QList<int> notes_;
};

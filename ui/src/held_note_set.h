// The held notes as the keyboard's keys read them: one flag per MIDI note, from a list of note
// numbers or from a list model of them (its one role, or its display role). Each key binds its
// one mark to its own flag, so the marks are a fixed set of items that are shown and hidden as
// notes come and go; nothing is made or dropped per note. However many rows one refresh of the
// held notes touches, the flags change once, so the keys' bindings run once per refresh.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

class HeldNoteSet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant notes READ notes WRITE set_notes NOTIFY notes_changed)
    Q_PROPERTY(QList<bool> held READ held NOTIFY held_changed)

  public:
    static constexpr int note_count = 128;

    using QObject::QObject;

    // [UI thread] A list of numbers, a list model or nothing. A number that is no whole note from
    // 0 to 127 holds no key.
    QVariant notes() const { return notes_; }
    void set_notes(const QVariant& notes);

    // [UI thread] `held()[n]` is whether note n is held, for n from 0 to 127.
    QList<bool> held() const { return held_; }
    bool is_held(int note) const { return note >= 0 && note < note_count && held_[note]; }

  signals:
    void notes_changed();
    void held_changed();

  private:
    void follow(QAbstractItemModel* model);
    void reread();

    QVariant notes_;
    QPointer<QAbstractItemModel> model_;
    QList<QMetaObject::Connection> connections_;
    QList<bool> held_ = QList<bool>(note_count, false);
};

/*
 * Turns whatever is assigned as the notes, a plain list or an item model, into one flag per note.
 * Assigning stores the value, subscribes to the model if there is one, and rebuilds the flags.
 * Later model signals run the same rebuild, which starts from an all-false list each time and
 * announces a change only when the result differs.
 */
#include "held_note_set.h"

#include <QJSValue>
#include <cmath>

#include "note_list_model.h"

namespace {

// The whole note a list entry names, or -1.
int note_of(const QVariant& entry) {
    bool ok = false;
    const double value = entry.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return -1;
    const double note = std::trunc(value);  // as the toolkit turns a number into an int
    // The range is tested after truncation, so 127.9 counts as 127 and 128 is rejected.
    return note >= 0 && note < HeldNoteSet::note_count ? static_cast<int>(note) : -1;
}

// The role that holds a model's notes: its one role where it names one, else the display role.
int note_role(const QAbstractItemModel& model) {
    const QHash<int, QByteArray> roles = model.roleNames();
    return roles.size() == 1 ? roles.constBegin().key() : Qt::DisplayRole;
}

}  // namespace

void HeldNoteSet::set_notes(const QVariant& notes) {
    notes_ = notes;
    QAbstractItemModel* model = nullptr;
    if (notes.metaType().flags().testFlag(QMetaType::PointerToQObject))
        model = qobject_cast<QAbstractItemModel*>(notes.value<QObject*>());
    // The model is switched before the reread, which takes its notes from `model_`; assigning the
    // same model again keeps its connections.
    if (model != model_) follow(model);
    reread();
    emit notes_changed();
}

void HeldNoteSet::follow(QAbstractItemModel* model) {
    for (const QMetaObject::Connection& c : connections_)
        disconnect(c);
    connections_.clear();
    model_ = model;
    if (!model) return;
    if (auto* list = qobject_cast<NoteListModel*>(model)) {
        // One signal per new list, whatever rows it touched.
        connections_.push_back(
            connect(list, &NoteListModel::notes_changed, this, &HeldNoteSet::reread));
    } else {
        const auto on = [&](auto signal) {
            connections_.push_back(connect(model, signal, this, &HeldNoteSet::reread));
        };
        on(&QAbstractItemModel::dataChanged);
        on(&QAbstractItemModel::rowsInserted);
        on(&QAbstractItemModel::rowsRemoved);
        on(&QAbstractItemModel::rowsMoved);
        on(&QAbstractItemModel::modelReset);
        on(&QAbstractItemModel::layoutChanged);
    }
    // By the time `destroyed` is emitted the QPointer is already null, so the reread no longer
    // touches the model and its notes are cleared.
    connections_.push_back(connect(model, &QObject::destroyed, this, &HeldNoteSet::reread));
}

void HeldNoteSet::reread() {
    QList<bool> held(note_count, false);
    const auto add = [&held](const QVariant& entry) {
        if (const int note = note_of(entry); note >= 0) held[note] = true;
    };
    if (model_) {
        if (auto* list = qobject_cast<NoteListModel*>(model_.data())) {
            for (int note : list->notes())
                add(note);
        } else {
            const int role = note_role(*model_);
            for (int row = 0, rows = model_->rowCount(); row < rows; ++row)
                add(model_->data(model_->index(row, 0), role));
        }
    } else {
        // An array from QML script can arrive wrapped in a QJSValue, which has to be unwrapped
        // before it converts to a list.
        const QVariant list = notes_.metaType() == QMetaType::fromType<QJSValue>()
                                  ? notes_.value<QJSValue>().toVariant()
                                  : notes_;
        if (list.canConvert<QVariantList>())
            for (const QVariant& entry : list.toList())
                add(entry);
    }
    // Duplicate or reordered notes give equal flags and so no signal.
    if (held == held_) return;
    held_ = std::move(held);
    emit held_changed();
}

// PresetRowsModel: the rows of the preset list that are built, a window [first, end) over the
// list of names, so that a list of any length costs only the rows a view shows. Each row carries
// its place in the whole list (role "list_index") and its name (role "name"). Moving the window
// removes and inserts rows at its ends and leaves the rows it keeps alone; new names rebuild the
// rows.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QStringList>

class PresetRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList names READ names WRITE set_names NOTIFY names_changed)
    Q_PROPERTY(int first READ first WRITE set_first NOTIFY window_changed)
    Q_PROPERTY(int end READ end WRITE set_end NOTIFY window_changed)

  public:
    enum Role { list_index_role = Qt::UserRole + 1, name_role };

    explicit PresetRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // [UI thread]
    const QStringList& names() const { return names_; }
    void set_names(const QStringList& names);
    // [UI thread] The wanted window; the rows built are its part within the names.
    int first() const { return first_; }
    int end() const { return end_; }
    void set_first(int first);
    void set_end(int end);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  signals:
    void names_changed();
    void window_changed();

  private:
    // Brings the built rows to the wanted window clipped to the names.
    void follow_window();

    QStringList names_;
    int first_ = 0;
    int end_ = 0;
    // The rows built, in list positions: [built_first_, built_end_).
    int built_first_ = 0;
    int built_end_ = 0;
};

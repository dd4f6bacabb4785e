// CountModel: a list model of `count` rows in which row i carries the integer i (role
// "row_data"), for repeaters over a number: the knobs' 64 ring segments, the keyboard's keys.
// A count below 1 gives no rows.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

class CountModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE set_count NOTIFY count_changed)

  public:
    enum Role { row_data_role = Qt::UserRole + 1 };

    explicit CountModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // [UI thread]
    int count() const { return count_; }
    // [UI thread] Resets the model when the number of rows changes.
    void set_count(int count);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  signals:
    void count_changed();

  private:
    int count_ = 0;
};

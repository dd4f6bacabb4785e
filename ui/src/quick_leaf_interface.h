// The part that the window's own accessible interfaces share: an item of a Qt Quick window with
// no accessible children, placed in the tree where Qt Quick would place it.
#pragma once

#include <QAccessibleObject>
#include <QQuickItem>

class QuickLeafInterface : public QAccessibleObject {
  public:
    explicit QuickLeafInterface(QQuickItem* item) : QAccessibleObject(item) {}

    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QRect rect() const override;

  protected:
    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }
    // `item_rect` (item coordinates) on the screen.
    QRect screen_rect(const QRectF& item_rect) const;
    // Hidden, transparent or in a hidden window, as Qt Quick reports it.
    bool invisible() const;
};

/*
 * Answers an accessible item's window, parent, screen rectangle and visibility by asking the item
 * afresh at each call.
 */
#include "quick_leaf_interface.h"

#include <QQuickWindow>

QWindow* QuickLeafInterface::window() const {
    return item()->window();
}

// The nearest ancestor that Qt Quick exposes, or the window above its content item, as Qt
// Quick's own items answer.
QAccessibleInterface* QuickLeafInterface::parent() const {
    QQuickWindow* w = item()->window();
    for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem()) {
        // Reaching the content item or a parentless item ends the walk at the window's own
        // interface. Without a window the walk can still find an exposed ancestor, else it returns
        // null.
        if (w && (up == w->contentItem() || !up->parentItem()))
            return QAccessible::queryAccessibleInterface(w);
        if (QAccessibleInterface* exposed = QAccessible::queryAccessibleInterface(up))
            return exposed;
    }
    return nullptr;
}

QRect QuickLeafInterface::screen_rect(const QRectF& item_rect) const {
    QQuickWindow* w = item()->window();
    if (!w) return {};
    // mapToGlobal takes window coordinates, so the rectangle goes through the scene first.
    const QRectF scene = item()->mapRectToScene(item_rect);
    return QRect(w->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

QRect QuickLeafInterface::rect() const {
    return screen_rect(QRectF(0, 0, item()->width(), item()->height()));
}

bool QuickLeafInterface::invisible() const {
    const QQuickWindow* w = item()->window();
    // An item without a window counts as invisible.
    return !w || !w->isVisible() || !item()->isVisible() || qFuzzyIsNull(item()->opacity());
}

#include "repaint_area.h"

#include <QQuickWindow>
#include <QSGRectangleNode>

RepaintArea::RepaintArea(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void RepaintArea::repaint() {
    update();
}

QSGNode* RepaintArea::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGRectangleNode*>(old);
    if (!node) {
        node = window()->createRectangleNode();
        node->setColor(Qt::transparent);
    }
    node->setRect(boundingRect());
    // Changed even where nothing else of it did: that is what has its rectangle drawn again.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

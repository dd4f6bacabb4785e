// An item that shows nothing and, when told, has its whole rectangle drawn again in the next
// frame. The software scene graph draws a frame again only over the items that changed, clipped
// to their region: many small items apart from each other (the keyboard's held-key marks) make a
// region of thousands of rectangles, and clipping the large shapes beneath them (the panel's
// gradient and border) to it costs several times a repaint of the one rectangle around them. An
// item over them, changed with them, makes that region one rectangle. The other scene graphs
// draw every frame whole; there it is one transparent rectangle.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

class RepaintArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit RepaintArea(QQuickItem* parent = nullptr);

    // [UI thread] The next frame draws the whole item again; several calls before it, once.
    Q_INVOKABLE void repaint();

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
};

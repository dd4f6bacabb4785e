// The accessible interface of one of the window's texts: role text, its caption as its name,
// its characters readable, and nothing to do. Qt Quick's own interface for a text offers a
// focus action, which a caption does not have.
#pragma once

#include "quick_leaf_interface.h"

class CaptionInterface : public QuickLeafInterface, public QAccessibleTextInterface {
  public:
    using QuickLeafInterface::QuickLeafInterface;

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // Text, read only: no selection, no caret.
    void selection(int, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  private:
    QString caption() const;
};

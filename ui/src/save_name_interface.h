// The accessible interface of the preset save field's name input. Qt Quick's own interface for a
// text input ignores a client's request to set the selection; this one hands both editing
// requests to the field's handlers: a new text to `set_value(text)`, a selection to
// `select_range(anchor, cursor)` in UTF-8 byte offsets. It offers no other action: no caret
// move, partial edit or focus action. Offsets are Qt's: UTF-16 positions in the input's text.
#pragma once

#include <QPointer>

#include "quick_leaf_interface.h"

class SaveNameInterface : public QuickLeafInterface,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
  public:
    SaveNameInterface(QQuickItem* input, QQuickItem* field);

    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // Text: one selection at most; setting or adding it is the field's set-selection.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int) override {}
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Editable text: only a replacement of the whole text, which is the field's set-value.
    void deleteText(int, int) override {}
    void insertText(int, const QString&) override {}
    void replaceText(int startOffset, int endOffset, const QString& text) override;

  private:
    QString current_text() const;
    QRectF position_rect(int position) const;

    QPointer<QQuickItem> field_;
};

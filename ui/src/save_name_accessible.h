// The accessible interface of the preset save field's name input (singleton
// `SaveNameAccessible` in QML). Qt Quick's own interface for a text input ignores a client's
// request to set the selection; this one hands both editing requests to the field's handlers: a
// new text to `set_value(text)`, a selection to `select_range(anchor, cursor)` in UTF-8 byte
// offsets. It offers no other action: no caret move, partial edit or focus action.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAccessibleObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

class SaveNameAccessible : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // [UI thread] Gives `input` (a TextInput) this interface, with `field` as the receiver of its
    // requests; replaces an interface that Qt Quick made for it earlier.
    Q_INVOKABLE void attach(QQuickItem* input, QQuickItem* field);
};

// The interface itself; made by the factory that `attach` installs. Offsets are Qt's: UTF-16
// positions in the input's text.
class SaveNameInterface : public QAccessibleObject,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
  public:
    SaveNameInterface(QQuickItem* input, QQuickItem* field);

    bool isValid() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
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
    QQuickItem* input() const { return static_cast<QQuickItem*>(object()); }
    QString current_text() const;
    QRect screen_rect(const QRectF& item_rect) const;

    QPointer<QQuickItem> field_;
};

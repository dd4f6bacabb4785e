/*
 * Answers an accessibility client's questions about a text input by reading the input's QML
 * properties afresh on each call, so nothing is cached that could go stale. Requests to edit run
 * the other way: they are invoked by name on the separate field item, and the input itself is
 * never written here. Both the whole-text replacement and the added selection funnel into one
 * method each, `setText` and `setSelection`.
 */
#include "save_name_interface.h"

#include <algorithm>

SaveNameInterface::SaveNameInterface(QQuickItem* input, QQuickItem* field)
    : QuickLeafInterface(input), field_(field) {}

bool SaveNameInterface::isValid() const {
    // `field_` is a QPointer and turns null when the field is destroyed, so the interface becomes
    // invalid even if the input outlives the field.
    return QAccessibleObject::isValid() && field_;
}

QString SaveNameInterface::current_text() const {
    return item()->property("text").toString();
}

// No label; the value is the text.
QString SaveNameInterface::text(QAccessible::Text t) const {
    return t == QAccessible::Value ? current_text() : QString();
}

void SaveNameInterface::setText(QAccessible::Text t, const QString& text) {
    if (t == QAccessible::Value && field_)
        QMetaObject::invokeMethod(field_, "set_value", Q_ARG(QString, text));
}

QAccessible::State SaveNameInterface::state() const {
    QAccessible::State s;
    s.editable = true;
    s.focusable = true;
    s.selectableText = true;
    s.focused = item()->hasActiveFocus();
    s.invisible = invisible();
    s.disabled = !item()->isEnabled();
    return s;
}

void* SaveNameInterface::interface_cast(QAccessible::InterfaceType type) {
    // With several base classes each base sits at its own address, and the caller casts the void
    // pointer straight back to the requested type; returning a plain `this` would hand it the
    // wrong one.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return nullptr;
}

void SaveNameInterface::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    const int start = item()->property("selectionStart").toInt();
    const int end = item()->property("selectionEnd").toInt();
    // Equal ends mean a bare caret, which is reported as 0, 0, the same as for an index other than
    // 0.
    const bool any = selectionIndex == 0 && start != end;
    *startOffset = any ? start : 0;
    *endOffset = any ? end : 0;
}

int SaveNameInterface::selectionCount() const {
    return item()->property("selectionStart").toInt() != item()->property("selectionEnd").toInt()
               ? 1
               : 0;
}

void SaveNameInterface::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

// Qt's offsets become the UTF-8 byte offsets that the field's handler takes.
void SaveNameInterface::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0 || !field_) return;
    const QString t = current_text();
    // Counts the bytes before a position, clamped to the text: in "éa" position 1 gives 2 and
    // position 2 gives 3. The two ends are converted separately and keep their order, so a
    // backward selection stays backward.
    auto bytes = [&t](int position) {
        return static_cast<int>(t.left(qBound(0, position, int(t.size()))).toUtf8().size());
    };
    QMetaObject::invokeMethod(field_, "select_range", Q_ARG(int, bytes(startOffset)),
                              Q_ARG(int, bytes(endOffset)));
}

int SaveNameInterface::cursorPosition() const {
    return item()->property("cursorPosition").toInt();
}

QString SaveNameInterface::text(int startOffset, int endOffset) const {
    return current_text().mid(startOffset, endOffset - startOffset);
}

int SaveNameInterface::characterCount() const {
    return static_cast<int>(current_text().size());
}

// The input's cursor rectangle at `position`, in item coordinates.
QRectF SaveNameInterface::position_rect(int position) const {
    QRectF r;
    QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, r),
                              Q_ARG(int, position));
    return r;
}

// From the cursor before the character to the cursor after it.
QRect SaveNameInterface::characterRect(int offset) const {
    QRectF r = position_rect(offset);
    // A cursor at x 10, 1 wide, with the next one at 18 gives a right edge of 18. The maximum
    // keeps the box from shrinking or inverting when the next cursor lies further left.
    r.setRight(std::max(r.right(), position_rect(offset + 1).left()));
    return screen_rect(r);
}

// The character whose box holds the point, or -1.
int SaveNameInterface::offsetAtPoint(const QPoint& point) const {
    for (int i = 0; i < characterCount(); ++i)
        if (characterRect(i).contains(point)) return i;
    return -1;
}

QString SaveNameInterface::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void SaveNameInterface::replaceText(int startOffset, int endOffset, const QString& text) {
    // For "Lead" the range 0 to 4 passes and 1 to 4 is dropped; an empty text accepts 0 to 0.
    if (startOffset <= 0 && endOffset >= characterCount()) setText(QAccessible::Value, text);
}

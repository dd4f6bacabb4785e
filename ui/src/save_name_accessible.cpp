/*
 * Gives a text input its own accessible interface, which reads from the input and sends edits to a
 * second item, the field. attach tags the input with its field, and save_name_factory builds a
 * SaveNameInterface only for objects with that tag. Text, selection and cursor are read from the
 * input's properties at each call, so nothing here can go stale. Edits are invoked on the field by
 * method name.
 */
#include "save_name_accessible.h"

#include <QQuickWindow>
#include <QVariant>

namespace {

// Marks a name input that `attach` was called for; holds its field.
constexpr const char* kFieldProperty = "save_name_field";

QAccessibleInterface* save_name_factory(const QString&, QObject* object) {
    auto* input = qobject_cast<QQuickItem*>(object);
    // Null lets Qt ask the next factory, so other objects keep their usual interfaces.
    if (!input) return nullptr;
    auto* field = qobject_cast<QQuickItem*>(input->property(kFieldProperty).value<QObject*>());
    if (!field) return nullptr;
    return new SaveNameInterface(input, field);
}

}  // namespace

void SaveNameAccessible::attach(QQuickItem* input, QQuickItem* field) {
    if (!input || !field) return;
    // Set before the query below, because the factory reads it. It is stored as QObject*, the type
    // the factory asks for.
    input->setProperty(kFieldProperty, QVariant::fromValue<QObject*>(field));
    // The factory installed last is asked first, and Qt Quick installs its own with the first
    // window, so ours goes to the end again.
    QAccessible::removeFactory(save_name_factory);
    // Removing it first also keeps a single entry however often attach is called.
    QAccessible::installFactory(save_name_factory);
    // Qt Quick made an interface for the input as soon as its Accessible properties were set.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(input);
    // Qt caches one interface per object, so one of another type must be deleted before a new
    // query reaches the factory. One that is already ours is kept.
    if (made && !dynamic_cast<SaveNameInterface*>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessible::queryAccessibleInterface(input);
    }
}

SaveNameInterface::SaveNameInterface(QQuickItem* input, QQuickItem* field)
    : QAccessibleObject(input), field_(field) {}

bool SaveNameInterface::isValid() const {
    // The interface needs both items: it turns invalid once field_ is null, even while the input
    // lives.
    return QAccessibleObject::isValid() && field_;
}

QWindow* SaveNameInterface::window() const {
    return input()->window();
}

// The nearest ancestor that Qt Quick exposes, or the window above its content item, as Qt
// Quick's own items answer.
QAccessibleInterface* SaveNameInterface::parent() const {
    QQuickWindow* w = input()->window();
    for (QQuickItem* item = input()->parentItem(); item; item = item->parentItem()) {
        // The window's own interface stands in for the content item, which ends the walk.
        if (w && (item == w->contentItem() || !item->parentItem()))
            return QAccessible::queryAccessibleInterface(w);
        if (QAccessibleInterface* exposed = QAccessible::queryAccessibleInterface(item))
            return exposed;
    }
    return nullptr;
}

QString SaveNameInterface::current_text() const {
    return input()->property("text").toString();
}

// No label; the value is the text.
QString SaveNameInterface::text(QAccessible::Text t) const {
    return t == QAccessible::Value ? current_text() : QString();
}

void SaveNameInterface::setText(QAccessible::Text t, const QString& text) {
    // Other text kinds are ignored. The method is looked up by name at run time, so renaming
    // set_value on the field breaks this without a compile error.
    if (t == QAccessible::Value && field_)
        QMetaObject::invokeMethod(field_, "set_value", Q_ARG(QString, text));
}

QRect SaveNameInterface::screen_rect(const QRectF& item_rect) const {
    QQuickWindow* w = input()->window();
    if (!w) return {};
    const QRectF scene = input()->mapRectToScene(item_rect);
    return QRect(w->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

QRect SaveNameInterface::rect() const {
    return screen_rect(QRectF(0, 0, input()->width(), input()->height()));
}

QAccessible::State SaveNameInterface::state() const {
    QAccessible::State s;
    s.editable = true;
    s.focusable = true;
    s.selectableText = true;
    s.focused = input()->hasActiveFocus();
    s.invisible = !input()->isVisible();
    s.disabled = !input()->isEnabled();
    return s;
}

void* SaveNameInterface::interface_cast(QAccessible::InterfaceType type) {
    // The caller casts the void pointer back to the interface it asked for, so each base needs its
    // own static_cast; their addresses within the object can differ.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return nullptr;
}

void SaveNameInterface::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    const int start = input()->property("selectionStart").toInt();
    const int end = input()->property("selectionEnd").toInt();
    // Only selection 0 exists; any other index, or an empty selection, yields 0 and 0.
    const bool any = selectionIndex == 0 && start != end;
    *startOffset = any ? start : 0;
    *endOffset = any ? end : 0;
}

int SaveNameInterface::selectionCount() const {
    return input()->property("selectionStart").toInt() != input()->property("selectionEnd").toInt()
               ? 1
               : 0;
}

void SaveNameInterface::addSelection(int startOffset, int endOffset) {
    // With a single selection, adding one replaces the present one.
    setSelection(0, startOffset, endOffset);
}

// Qt's offsets become the UTF-8 byte offsets that the field's handler takes.
void SaveNameInterface::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0 || !field_) return;
    const QString t = current_text();
    auto bytes = [&t](int position) {
        // In "aéb", position 2 becomes byte 3, since é takes two bytes. Positions outside the text
        // are clamped to its ends.
        return static_cast<int>(t.left(qBound(0, position, int(t.size()))).toUtf8().size());
    };
    QMetaObject::invokeMethod(field_, "select_range", Q_ARG(int, bytes(startOffset)),
                              Q_ARG(int, bytes(endOffset)));
}

int SaveNameInterface::cursorPosition() const {
    return input()->property("cursorPosition").toInt();
}

QString SaveNameInterface::text(int startOffset, int endOffset) const {
    return current_text().mid(startOffset, endOffset - startOffset);
}

int SaveNameInterface::characterCount() const {
    return static_cast<int>(current_text().size());
}

QRect SaveNameInterface::characterRect(int offset) const {
    QRectF r;
    QMetaObject::invokeMethod(input(), "positionToRectangle", Q_RETURN_ARG(QRectF, r),
                              Q_ARG(int, offset));
    // The left edge of the next position serves as this character's right edge. Where it lies
    // further left, the max below keeps the first rectangle's own right edge.
    const QRectF next = [&] {
        QRectF n;
        QMetaObject::invokeMethod(input(), "positionToRectangle", Q_RETURN_ARG(QRectF, n),
                                  Q_ARG(int, offset + 1));
        return n;
    }();
    r.setRight(std::max(r.right(), next.left()));
    return screen_rect(r);
}

// The character whose box holds the point, or -1.
int SaveNameInterface::offsetAtPoint(const QPoint& point) const {
    // characterRect answers in screen coordinates, so the point must be in them too. The first
    // match wins, and each step calls into the input twice, so the cost grows with the text.
    for (int i = 0; i < characterCount(); ++i)
        if (characterRect(i).contains(point)) return i;
    return -1;
}

QString SaveNameInterface::attributes(int offset, int* startOffset, int* endOffset) const {
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    // No attributes are reported, and the one run spans the whole text whatever the offset.
    return {};
}

void SaveNameInterface::replaceText(int startOffset, int endOffset, const QString& text) {
    // Only a range covering the whole text is passed on: with 5 characters, 0 to 5 replaces the
    // text, while 1 to 5 changes nothing.
    if (startOffset <= 0 && endOffset >= characterCount()) setText(QAccessible::Value, text);
}

#include "window_accessibility.h"

#include <QQuickWindow>
#include <QVariant>

#include "caption_interface.h"
#include "save_name_interface.h"

namespace {

// Marks the name input; holds its field.
constexpr const char* kFieldProperty = "save_name_field";

QQuickItem* save_field_of(const QQuickItem* item) {
    return qobject_cast<QQuickItem*>(item->property(kFieldProperty).value<QObject*>());
}

// A text with Accessible properties set in QML (the only texts Qt Quick exposes).
bool caption(const QQuickItem* item) {
    if (!item->inherits("QQuickText")) return false;
    for (const QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached")) return true;
    return false;
}

QAccessibleInterface* window_factory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) return nullptr;
    if (QQuickItem* field = save_field_of(item)) return new SaveNameInterface(item, field);
    if (caption(item)) return new CaptionInterface(item);
    return nullptr;
}

// Replaces the interface that Qt Quick made for `item` (when it was given its Accessible
// properties) with the window's own, for `item` and everything below it.
void adopt(QQuickItem* item) {
    if (save_field_of(item) || caption(item)) {
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(item);
        if (made && !dynamic_cast<QuickLeafInterface*>(made)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
            QAccessible::queryAccessibleInterface(item);
        }
    }
    for (QQuickItem* child : item->childItems())
        adopt(child);
}

}  // namespace

void WindowAccessibility::attach_save_name(QQuickItem* input, QQuickItem* field) {
    if (!input || !field) return;
    input->setProperty(kFieldProperty, QVariant::fromValue<QObject*>(field));
    // The factory installed last is asked first, and Qt Quick installs its own with the first
    // window, so ours goes to the end again.
    QAccessible::removeFactory(window_factory);
    QAccessible::installFactory(window_factory);
    QQuickWindow* window = input->window();
    adopt(window ? window->contentItem() : input);
}

#include "caption_interface.h"

// The text's Accessible.name where QML gives one (each caption binds it to the text shown),
// otherwise the text itself; read now, so a bound text is brought up to date first.
QString CaptionInterface::caption() const {
    for (QObject* child : item()->children())
        if (child->inherits("QQuickAccessibleAttached")) {
            const QString name = child->property("name").toString();
            if (!name.isEmpty()) return name;
        }
    return item()->property("text").toString();
}

QString CaptionInterface::text(QAccessible::Text t) const {
    return t == QAccessible::Name ? caption() : QString();
}

QAccessible::State CaptionInterface::state() const {
    QAccessible::State s;
    s.readOnly = true;
    s.invisible = invisible();
    return s;
}

void* CaptionInterface::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                              : nullptr;
}

void CaptionInterface::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString CaptionInterface::text(int startOffset, int endOffset) const {
    return caption().mid(startOffset, endOffset - startOffset);
}

int CaptionInterface::characterCount() const {
    return static_cast<int>(caption().size());
}

QString CaptionInterface::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

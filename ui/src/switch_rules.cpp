#include "switch_rules.h"

bool SwitchRules::is_flip_key(int key, const QString& text) const {
    // Qt reports Return as "\r"; Control held can leave the text empty, so the key code decides
    // too.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    return text == QStringLiteral(" ") || text == QStringLiteral("\n") ||
           text == QStringLiteral("\r");
}

double SwitchRules::thumb_x(bool on, double width) const {
    return on ? width - 14.0 : 2.0;
}

/*
 * Walks a text one code point at a time, adding up UTF-8 lengths until the byte offset is reached.
 */
#include "utf8_offsets.h"

int Utf8Offsets::text_position(const QString& text, int byte_offset) const {
    if (byte_offset < 1) return 0;
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size() && bytes < byte_offset) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        // Both halves are consumed together, so the result never splits a pair.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        i += units;
    }
    return static_cast<int>(i);
}

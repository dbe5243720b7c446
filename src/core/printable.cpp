/*
 * Works on a copy, one code unit at a time: U+0000–001F and U+007F–009F become U+FFFD.
 */
#include "core/printable.h"

namespace mevo {

QString printableName(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = QChar(0xFFFD);
    }
    return out;
}

} // namespace mevo

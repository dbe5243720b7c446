#pragma once

#include <QString>
#include <ostream>

// GoogleTest prints a QString that differs as readable text instead of its bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

#pragma once

// Readable QString values in failure messages. Every test file of this executable includes
// it: a file without it would give the printer a second, byte-wise definition.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

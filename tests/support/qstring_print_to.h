#pragma once

#include <QString>
#include <ostream>

// Readable QString values in test failure messages. It is declared in the
// global namespace, QString's own, so googletest finds it by argument lookup.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

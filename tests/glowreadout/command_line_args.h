#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

// A command line as the program receives it, from UTF-8 words.
inline QStringList Args(std::initializer_list<const char*> a) {
  QStringList out;
  for (const char* s : a) out << QString::fromUtf8(s);
  return out;
}

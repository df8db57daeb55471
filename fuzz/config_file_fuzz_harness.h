// What the configuration-file fuzz targets share: the Qt application the
// driver needs, scratch files for one input (in the process's scratch folder,
// removed when it ends), and the saved text without its date line (which
// follows the clock).

#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <cstdlib>

#include "fuzz/scratch_folder.h"

namespace config_fuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// Made once per process; `name` is the target's.
inline void StartApplication(const char* name) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(name), nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
}

// A scratch file of this process.
inline QString ScratchPath(const char* target, const char* what) {
  return fuzz_scratch::Path(target, QLatin1String(what) + QStringLiteral(".cfg"));
}

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const std::uint8_t* data, std::size_t size) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)) ==
         static_cast<qsizetype>(size);
}

inline QByteArray WithoutDate(const QByteArray& text) {
  QByteArray out;
  for (const QByteArray& line : text.split('\n')) {
    if (line.startsWith("Date=")) continue;
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace config_fuzz

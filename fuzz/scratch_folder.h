// The scratch folder of a fuzz target's process, for the files it needs
// outside its working folder (inputs written to disk, a port map, a settings
// or runtime folder): memory-backed under /dev/shm where there is one, else
// in the temp folder, named after the target and the process id. It is made
// at first use and removed with all it holds when the process ends through
// exit(), as libFuzzer ends after -runs or -max_total_time. A crash leaves
// it behind; scripts/test.sh removes it then, and fails a run that leaves
// anything behind after a normal end.

#pragma once

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_scratch {

namespace detail {

inline std::string& MadeFolder() {
  static std::string folder;
  return folder;
}

inline void RemoveMadeFolder() {
  std::error_code ignored;
  if (!MadeFolder().empty()) std::filesystem::remove_all(MadeFolder(), ignored);
}

}  // namespace detail

// Made once per process; `target` is the target's name. Aborts when no
// folder can be made, as the target could not run anyway.
inline const QString& Folder(const char* target) {
  static const QString folder = [target] {
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QByteArray pattern =
        QFile::encodeName(base + QLatin1Char('/') + QLatin1String(target) + QLatin1Char('_') +
                          QString::number(::getpid()) + QStringLiteral("_XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    detail::MadeFolder() = pattern.toStdString();
    std::atexit(detail::RemoveMadeFolder);
    return QFile::decodeName(pattern);
  }();
  return folder;
}

// A file `name` in the target's scratch folder.
inline QString Path(const char* target, const QString& name) {
  return Folder(target) + QLatin1Char('/') + name;
}

// For a target that makes a Qt GUI application: the offscreen platform, and
// without XDG_RUNTIME_DIR the scratch folder (private to the user, as Qt
// wants it) as the runtime folder, where Qt would otherwise make
// <temp>/runtime-<user> and leave it there.
inline void PrepareOffscreenGui(const char* target) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Folder(target)));
}

}  // namespace fuzz_scratch

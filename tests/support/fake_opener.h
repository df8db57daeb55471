#pragma once

// A stand-in for the desktop's opener program (xdg-open) in a folder of its
// own, to be put on the search path or PATH: a shell script that records the
// argument it gets and ends the way the test wants. It uses shell built-ins
// only, so it also runs with PATH pointing at its folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace test_support {

class FakeOpener {
 public:
  // How it ends: an exit code, killed by a signal, or it cannot be run at
  // all (its interpreter is missing).
  static constexpr int kCrash = -1;
  static constexpr int kCannotRun = -3;

  FakeOpener(const QString& folder, int exitCode, const QByteArray& beforeEnd = {},
             const QString& name = QStringLiteral("xdg-open"))
      : folder_(folder), record_(QDir(folder).filePath(name + QStringLiteral(".opened"))) {
    QFile script(QDir(folder).filePath(name));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    script.write(
        QByteArray(exitCode == kCannotRun ? "#!/nonexistent/sh\n" : "#!/bin/sh\n") + beforeEnd +
        "\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(record_) + "'\n" +
        (exitCode == kCrash ? QByteArray("kill -KILL $$\n") : "exit " + QByteArray::number(exitCode) + "\n"));
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  QString Folder() const { return folder_; }
  // The arguments it was started with, one a run.
  QStringList Opened() const {
    QFile f(record_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

 private:
  QString folder_;
  QString record_;
};

}  // namespace test_support

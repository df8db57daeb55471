#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QUrl;

// Hands a file or an address to the desktop's opener program (xdg-open),
// which picks the program that shows it. The opener is started and watched
// without waiting for it, so the window goes on at once; when it cannot be
// found or run, or ends with a failure before the deadline, the caller is
// told why.
//
// The opener's own failure is all there is to see: it ends with a non-zero
// exit code when no program is registered for the file type or the file is
// gone. An opener still running at the deadline is taken to show the file
// (xdg-open may wait for the program it started until that program ends),
// and whatever it ends with later is not reported.
class DesktopLauncher {
 public:
  enum class FailureKind {
    OpenerMissing,  // the opener program is not on the search path
    NotStarted,     // found, but it could not be run
    Crashed,        // it ended abnormally (a signal)
    ExitCode,       // it ended with a non-zero exit code
  };
  struct Failure {
    FailureKind Kind = FailureKind::OpenerMissing;
    int ExitCode = 0;
    // The opener as configured (Program), for the message.
    QString Program;
  };
  using FailureHandler = std::function<void(const Failure& failure)>;

  // xdg-open exit codes.
  static constexpr int kExitFileMissing = 2;
  static constexpr int kExitNoProgram = 3;

  // The opener: a program name looked up in SearchPath (the PATH when empty)
  // or a path. It gets the local file path or the address as its only
  // argument.
  QString Program = QStringLiteral("xdg-open");
  QStringList SearchPath;
  // How long a running opener is watched for a failure.
  int DeadlineMs = 15000;

  // Starts the opener for `url`. A missing opener is reported before this
  // returns (false); every later failure comes from the event loop, and only
  // while `context` lives. True when the opener was started.
  bool Launch(const QUrl& url, const QObject* context, const FailureHandler& failed) const;

  // Openers started and still watched (neither ended nor past the deadline),
  // in the whole process; tests wait for it to fall to zero.
  static int Watched();
};

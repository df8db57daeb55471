#include "app/desktop_launcher.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

namespace {

// Openers under watch; only the GUI thread starts and watches them.
int watched = 0;

// The opener's executable, empty when there is none.
QString Resolve(const QString& program, const QStringList& searchPath) {
  if (program.isEmpty()) return {};
  if (program.contains(QLatin1Char('/'))) return QFileInfo(program).isFile() ? program : QString();
  return QStandardPaths::findExecutable(program, searchPath);
}

}  // namespace

int DesktopLauncher::Watched() { return watched; }

bool DesktopLauncher::Launch(const QUrl& url, const QObject* context, const FailureHandler& failed) const {
  Failure failure;
  failure.Program = Program;
  const QString executable = Resolve(Program, SearchPath);
  if (executable.isEmpty()) {
    if (failed) failed(failure);
    return false;
  }

  // Not owned by the context: an opener that outlives the window (it may wait
  // for the viewer it started) is neither killed nor leaves a zombie; the
  // object goes once the opener has ended.
  auto* process = new QProcess;
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->setStandardInputFile(QProcess::nullDevice());

  ++watched;
  auto watching = std::make_shared<bool>(true);
  const bool guarded = context != nullptr;
  const QPointer<const QObject> alive(context);
  // Ends the watch once; a failure is reported only while it lasts and the
  // context is still there.
  auto end = [watching, guarded, alive, failed](const std::optional<Failure>& what) {
    if (!*watching) return;
    *watching = false;
    --watched;
    if (!what || !failed || (guarded && alive.isNull())) return;
    failed(*what);
  };

  QObject::connect(process, &QProcess::finished, process,
                   [process, end, failure](int exitCode, QProcess::ExitStatus status) {
                     std::optional<Failure> what;
                     if (status == QProcess::CrashExit) {
                       what = failure;
                       what->Kind = FailureKind::Crashed;
                     } else if (exitCode != 0) {
                       what = failure;
                       what->Kind = FailureKind::ExitCode;
                       what->ExitCode = exitCode;
                     }
                     end(what);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, end, failure](QProcess::ProcessError error) {
                     // A crash ends with finished() too; other errors are about
                     // channels the opener does not use.
                     if (error != QProcess::FailedToStart) return;
                     Failure what = failure;
                     what.Kind = FailureKind::NotStarted;
                     end(what);
                     process->deleteLater();
                   });
  QTimer::singleShot(DeadlineMs, process, [end] { end(std::nullopt); });

  const QString argument = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
  process->start(executable, {argument});
  return true;
}

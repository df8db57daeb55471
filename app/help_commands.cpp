/*
 * Opens the help file named by the language file, and web links taken from captions, through a
 * desktop launcher, and reports any failure in an error message. HelpFilePath keeps the help file
 * to the program folder, and WebLinkAddress turns a caption into an http address. Both paths end
 * in OpenWithDesktop, which gives the URL to the launcher. When the launch fails, it builds a
 * message from a headline, what was opened and FailureReason's text. Texts come from the language
 * file with English defaults, and messages go to the given shower when one is set, else to a
 * QMessageBox.
 */
#include "app/help_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include "platform/folders.h"
#include "platform/number_text.h"
#include "ui/lng_ini_supp.h"

namespace {

// The caption is the language file's text for "Error", or the key itself.
void ShowError(QWidget* parent, const TLngINISupp& lng, const HelpCommands::MessageShower& show,
               const QString& text) {
  const QString caption = lng.OtherTextOrKey(QStringLiteral("Error"));
  if (show)
    show(text, caption);
  else
    QMessageBox::critical(parent, caption, text);
}

}  // namespace

QString HelpCommands::HelpFilePath(const QString& helpFileName) {
  // The name comes from a language file: it may only name a file beside the
  // program.
  const QString name =
      QFileInfo(QString(helpFileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
  // These would name a folder, not a file; an empty path means no help file.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
  return QDir(Folders::ProgramFolder()).filePath(name);
}

bool HelpCommands::OpenHelpFile(QWidget* parent, const TLngINISupp& lng, const MessageShower& show,
                                const DesktopLauncher& launcher) {
  const QString path = HelpFilePath(lng.HelpFile());
  // A missing name and a missing file are both reported, and nothing is launched.
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    // Say which file was looked for, so a user can put it there.
    const QString where = path.isEmpty()
                              ? lng.MessageText(QStringLiteral("NoHelpFileName"),
                                                QStringLiteral("The language file names no help file."))
                              : QDir::toNativeSeparators(path);
    ShowError(parent, lng, show,
              lng.MessageText(QStringLiteral("NoHelp"), QStringLiteral("HelpFile not found!")) +
                  QLatin1Char('\n') + where);
    return false;
  }
  return OpenWithDesktop(
      parent, QUrl::fromLocalFile(path),
      lng.MessageText(QStringLiteral("HelpNotOpened"), QStringLiteral("The help file could not be opened.")),
      lng, show, launcher);
}

QString HelpCommands::WebLinkAddress(const QString& caption) {
  QString address = caption;
  if (address.startsWith(QLatin1Char('&'))) address.remove(0, 1);
  if (address.isEmpty()) return {};
  return QStringLiteral("http://") + address;
}

bool HelpCommands::OpenWebLink(QWidget* parent, const QString& caption, const TLngINISupp& lng,
                               const MessageShower& show, const DesktopLauncher& launcher) {
  const QString address = WebLinkAddress(caption);
  if (address.isEmpty()) return false;
  // Tolerant parsing accepts small slips; an address still invalid is dropped without a message.
  const QUrl url(address, QUrl::TolerantMode);
  if (!url.isValid()) return false;
  return OpenWithDesktop(parent, url,
                         lng.MessageText(QStringLiteral("WebLinkNotOpened"),
                                         QStringLiteral("The web address could not be opened.")),
                         lng, show, launcher);
}

bool HelpCommands::OpenWithDesktop(QWidget* parent, const QUrl& url, const QString& headline,
                                   const TLngINISupp& lng, const MessageShower& show,
                                   const DesktopLauncher& launcher) {
  const QString what = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
  // The report may come after the command has returned: it must not reach
  // a window that has gone since.
  const bool guarded = parent != nullptr;
  const QPointer<QWidget> window(parent);
  return launcher.Launch(
      url, &lng, [guarded, window, headline, what, &lng, show](const DesktopLauncher::Failure& f) {
        if (guarded && window.isNull()) return;
        ShowError(window, lng, show,
                  headline + QLatin1Char('\n') + what + QLatin1Char('\n') + FailureReason(lng, f));
      });
}

// Texts carry %s for the program and %d for the exit code, filled in that order. An exit-code
// failure falls through to the exit-code checks below.
QString HelpCommands::FailureReason(const TLngINISupp& lng, const DesktopLauncher::Failure& failure) {
  using Kind = DesktopLauncher::FailureKind;
  switch (failure.Kind) {
    case Kind::OpenerMissing:
      return NumberText::Format(
          lng.MessageText(QStringLiteral("OpenerMissing"),
                          QStringLiteral("No program to open it was found (%s is not installed).")),
          {failure.Program});
    case Kind::NotStarted:
      return NumberText::Format(
          lng.MessageText(QStringLiteral("OpenerNotStarted"),
                          QStringLiteral("Opening it failed (%s could not be started).")),
          {failure.Program});
    case Kind::Crashed:
      return NumberText::Format(lng.MessageText(QStringLiteral("OpenerCrashed"),
                                                QStringLiteral("Opening it failed (%s ended abnormally).")),
                                {failure.Program});
    case Kind::ExitCode:
      break;
  }
  // Two known exit codes get their own texts; any other code gets the general one.
  if (failure.ExitCode == DesktopLauncher::kExitNoProgram)
    return NumberText::Format(
        lng.MessageText(QStringLiteral("NoOpenProgram"),
                        QStringLiteral("No program to open it was found (%s ended with exit code %d).")),
        {failure.Program, failure.ExitCode});
  if (failure.ExitCode == DesktopLauncher::kExitFileMissing)
    return NumberText::Format(
        lng.MessageText(QStringLiteral("OpenFileMissing"),
                        QStringLiteral("The file does not exist (%s ended with exit code %d).")),
        {failure.Program, failure.ExitCode});
  return NumberText::Format(
      lng.MessageText(QStringLiteral("OpenerFailed"),
                      QStringLiteral("Opening it failed (%s ended with exit code %d).")),
      {failure.Program, failure.ExitCode});
}

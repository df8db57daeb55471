/*
 * Implements the dialog hooks and the helpers built on them. InstallDefaultHooks points each hook
 * at a modal Qt box over the dialog. Message and AskFileThen check that their hook is set before
 * calling it, so tests can leave hooks empty. Saving and loading the configuration go through
 * BrioConfigFile with the context's range pair, and any failure text is routed to Message.
 * ShowFieldError reports a refused field and brings it into view.
 */
#include "setup_brio/brio_setup_hooks.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QWidget>

#include "setup_brio/brio_config_file.h"
#include "setup_brio/brio_control_registry.h"
#include "setup_brio/brio_field_codec.h"
#include "setup_brio/brio_setup_images.h"
#include "setup_brio/brio_setup_widgets.h"
#include "ui/loading_guard.h"

// mid(1) drops the program name. The list is a copy made here, which needs the QCoreApplication to
// exist already.
TBrioSetupHooks::TBrioSetupHooks() : ProgramArguments(QCoreApplication::arguments().mid(1)) {}

void TBrioSetupHooks::InstallDefaultHooks(QWidget* dialog) {
  // Each hook captures the dialog pointer, so the hooks must not be called after the dialog is
  // gone.
  ShowMessage = [dialog](const QString& text) { QMessageBox::critical(dialog, dialog->windowTitle(), text); };
  AskYesNo = [dialog](const QString& question) {
    // Any answer but Yes counts as No, including closing the box.
    return QMessageBox::question(dialog, dialog->windowTitle(), question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  AskFileName = [dialog](const TBrioFileQuestion& question) { return question.Ask(dialog); };
  AskText = [dialog](const QString& caption) {
    // A cancelled input box returns an empty string.
    return QInputDialog::getText(dialog, caption, QString(), QLineEdit::Normal, QString());
  };
}

void TBrioSetupHooks::Message(const QString& text) const {
  if (ShowMessage) ShowMessage(text);
}

bool TBrioSetupHooks::ServiceMode() const {
  // Only an exact, case-sensitive whole argument counts: "/srvc" does not.
  return ProgramArguments.contains(QStringLiteral("/SRVC"), Qt::CaseSensitive);
}

void TBrioSetupHooks::AskFileThen(const TBrioFileQuestion& question,
                                  const std::function<void(const QString&)>& use) const {
  // An empty file name, whether from a cancelled dialog or an unset hook, means `use` is never
  // called.
  if (const QString file = AskFileName ? AskFileName(question) : QString(); !file.isEmpty()) use(file);
}

bool TBrioSetupHooks::SaveConfigReporting(const QString& fileName, const BrioConfigFileProfile& profile,
                                          const BrioControlRegistry& registry,
                                          const TBrioSetupContext& context) const {
  return BrioConfigFile::SaveReporting(fileName, profile, registry, context.RangeLow, context.RangeHigh, FLng,
                                       [this](const QString& text) { Message(text); });
}

bool TBrioSetupHooks::LoadConfigReporting(const QString& fileName, const BrioConfigFileProfile& profile,
                                          const BrioControlRegistry& registry, TBrioSetupContext& context) const {
  // The context is non-const here so the loader can write the file's range pair back into it.
  return BrioConfigFile::LoadReporting(fileName, profile, registry, context.RangeLow, context.RangeHigh, FLng,
                                       [this](const QString& text) { Message(text); });
}

void TBrioSetupHooks::ShowFieldError(const QString& caption, QWidget* control, QTabWidget* pages,
                                     QWidget* dialog, bool& pageByCode) const {
  // The error carries no field name, only the caption, and it is shown before any page change.
  Message(BrioFieldError{QString(), caption}.Message());
  // Without a control only the message appears.
  if (control == nullptr) return;
  {
    // pageByCode is set only while the page changes, so the page-change handler can tell that the
    // switch came from code.
    LoadingGuard byCode(pageByCode);
    BrioSetupWidgets::ShowPageOf(pages, control);
  }
  // A field in a hidden group or a disabled one cannot take the focus: its
  // page is in front and the dialog stays open all the same.
  if (control->isVisibleTo(dialog) && control->isEnabled()) control->setFocus(Qt::OtherFocusReason);
}

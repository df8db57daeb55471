#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "setup_brio/brio_file_question.h"

class BrioControlRegistry;
class QTabWidget;
class QWidget;
class TLngINISupp;
struct BrioConfigFileProfile;
struct TBrioSetupContext;

// What a Brio setup dialog shows and asks through: the error box, the
// Yes/No question, the file dialogs and the input box of the factory tables
// (its answer, "" when cancelled), each replaceable by tests; the program's
// arguments and the language. The dialogs derive from it, so these are
// their own fields.
class TBrioSetupHooks {
 public:
  std::function<void(const QString& text)> ShowMessage;
  std::function<bool(const QString& question)> AskYesNo;
  std::function<QString(const TBrioFileQuestion& question)> AskFileName;
  std::function<QString(const QString& caption)> AskText;
  // The program's arguments after the program name; "/SRVC" shows the
  // factory-data page. Taken from the application at creation.
  QStringList ProgramArguments;

  TLngINISupp* FLng = nullptr;

 protected:
  TBrioSetupHooks();
  ~TBrioSetupHooks() = default;

  // The hooks as the program runs them: modal boxes over `dialog`, titled
  // with its window title.
  void InstallDefaultHooks(QWidget* dialog);
  // An error box (none while ShowMessage is unset).
  void Message(const QString& text) const;
  // The program was started with "/SRVC": the factory-data page shows.
  bool ServiceMode() const;
  // Asks for a file and hands it to `use`, unless the question was
  // cancelled (or AskFileName is unset).
  void AskFileThen(const TBrioFileQuestion& question, const std::function<void(const QString&)>& use) const;
  // The configuration file through `profile` and `registry` with the
  // context's range pair (a load replaces it); a failure is reported
  // (Message). False after a failure.
  bool SaveConfigReporting(const QString& fileName, const BrioConfigFileProfile& profile,
                           const BrioControlRegistry& registry, const TBrioSetupContext& context) const;
  bool LoadConfigReporting(const QString& fileName, const BrioConfigFileProfile& profile,
                           const BrioControlRegistry& registry, TBrioSetupContext& context) const;
  // A refused field: "Error value : " and its caption, the field's page to
  // the front (with `pageByCode` set meanwhile), the focus on the field
  // when it can take it; the dialog stays open either way.
  void ShowFieldError(const QString& caption, QWidget* control, QTabWidget* pages, QWidget* dialog,
                      bool& pageByCode) const;
};

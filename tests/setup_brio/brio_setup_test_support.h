#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <vector>

#include "setup_brio/brio_field_codec.h"
#include "setup_brio/brio_file_question.h"
#include "setup_brio/brio_setup_dialog.h"
#include "tests/support/wait_for.h"

// What the tests of the Brio setup dialogs and their configuration files
// share.
namespace brio_test {

// A configuration file: the header with `model`, the range lines, "[BEGIN]"
// and `body`, every line ending in `eol`.
inline QByteArray ConfigFileText(const QList<QByteArray>& body, const QByteArray& model,
                                 const QByteArray& eol = "\r\n") {
  QList<QByteArray> lines = {"ThermaSentinel-CONFIGURATION-FILE V2",
                             QByteArray(36, '-'),
                             model,
                             "_Tmin=-30.00\xB0"
                             "C",
                             "_Tmax=1000.00\xB0"
                             "C",
                             "[BEGIN]"};
  lines += body;
  QByteArray out;
  for (const QByteArray& l : lines) out += l + eol;
  return out;
}

// Opens `dialog` as the main window does: the images copied in, decoded
// (the factory defaults where they do not decode), the first page in front;
// then shown. True once it is the active window.
template <class Dialog>
bool OpenAsTheMainWindowDoes(Dialog& dialog, const TBrioSetupImages& images,
                             const TBrioSetupContext& context) {
  TBrioSetupDialog& setup = dialog;
  setup.SetImages(images, context);
  try {
    setup.ParamsToControls();
  } catch (const BrioDecodeError&) {
    setup.btnDefaultClick();
  }
  setup.SelectFirstPage();
  QDialog& window = dialog;
  window.show();
  window.activateWindow();
  return test_support::WaitForEvents([&] { return window.isActiveWindow(); }, 10000);
}

// For a setup dialog's test fixture to derive from: the dialog's messages
// and questions recorded instead of shown, and the answers it gets.
class DialogPrompts {
 protected:
  template <class Dialog>
  void AnswerPrompts(Dialog& dlg) {
    dlg.ShowMessage = [this](const QString& text) { messages_.push_back(text); };
    dlg.AskYesNo = [this](const QString& question) {
      questions_.push_back(question);
      return answer_;
    };
    dlg.AskFileName = [this](const TBrioFileQuestion& question) {
      fileQuestions_.push_back(question);
      return fileAnswer_;
    };
    dlg.AskText = [this](const QString& caption) {
      textCaptions_.push_back(caption);
      return textAnswer_;
    };
  }

  std::vector<QString> messages_;
  std::vector<QString> questions_;
  bool answer_ = false;
  std::vector<TBrioFileQuestion> fileQuestions_;
  QString fileAnswer_;  // "" cancels the file dialog
  std::vector<QString> textCaptions_;
  QString textAnswer_;
};

}  // namespace brio_test

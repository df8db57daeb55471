#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>

#include "setup_brio/brio_field_codec.h"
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

}  // namespace brio_test

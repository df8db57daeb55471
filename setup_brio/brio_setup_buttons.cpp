/*
 * Builds the bottom button row of a Brio setup dialog, appends it to the dialog's layout and hands
 * back pointers to the five buttons.
 */
#include "setup_brio/brio_setup_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "setup_common/setup_form_builder.h"

TBrioSetupButtons TBrioSetupButtons::AddTo(QDialog* dialog) {
  auto* row = new QHBoxLayout;
  const auto button = [dialog, row](const char* name, const char* caption) {
    QPushButton* b =
        TSetupFormBuilder::Button(dialog, QString::fromLatin1(name), QString::fromLatin1(caption), 0, 0);
    row->addWidget(b);
    return b;
  };
  TBrioSetupButtons b;
  b.Save = button("btnSave", "Save Config");
  b.Load = button("btnLoad", "Load Config");
  b.Default = button("btnDefault", "Factory default");
  // The stretch pushes Cancel and OK to the right edge.
  row->addStretch(1);
  b.Cancel = button("btnCancel", "Cancel");
  b.OK = button("btnOK", "OK");
  b.OK->setDefault(true);
  // Precondition: the dialog already has a QVBoxLayout; the row goes below the items it holds.
  static_cast<QVBoxLayout*>(dialog->layout())->addLayout(row);
  return b;
}

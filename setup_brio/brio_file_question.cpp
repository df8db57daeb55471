/*
 * Turns a TBrioFileQuestion into a modal QFileDialog: Mode chooses save or existing-file open, the
 * filters and proposed name are preset, and the first selected path comes back.
 */
#include "setup_brio/brio_file_question.h"

#include <QFileDialog>

QString TBrioFileQuestion::Ask(QWidget* parent) const {
  QFileDialog dialog(parent);
  if (Mode == TMode::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  dialog.setNameFilters(NameFilters);
  dialog.selectNameFilter(SelectedNameFilter);
  dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

#pragma once

class QDialog;
class QPushButton;

// The buttons along the bottom of a Brio setup dialog: "Save Config",
// "Load Config" and "Factory default" at the left, "Cancel" and "OK" (the
// default button) at the right.
struct TBrioSetupButtons {
  QPushButton* Save = nullptr;
  QPushButton* Load = nullptr;
  QPushButton* Default = nullptr;
  QPushButton* Cancel = nullptr;
  QPushButton* OK = nullptr;

  // Adds them, named btnSave ... btnOK, as a row below what the dialog's
  // vertical box layout holds.
  static TBrioSetupButtons AddTo(QDialog* dialog);
};

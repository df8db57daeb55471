#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What a Brio setup dialog asks when it saves or loads its configuration
// file: the file dialog's mode, its filters (one selected) and the name it
// proposes (a pattern when opening).
struct TBrioFileQuestion {
  enum class TMode { Save, Open };
  TMode Mode = TMode::Open;
  QStringList NameFilters;
  QString SelectedNameFilter;
  QString FileName;

  // Runs the modal file dialog (saving asks before it overwrites a file);
  // the chosen file, or "" when the user cancelled.
  QString Ask(QWidget* parent) const;
};

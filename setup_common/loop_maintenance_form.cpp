/*
 * Builds the loop-maintenance form from a captions record: labels and whole-number edits created
 * under fixed object names, two buttons and an idle one-second timer, with the value rows in a
 * grid under the hint and the buttons below. The ambient row, with its 0 to 100 limits, is created
 * and laid out only when the captions ask for it. Showing the form first fits its size to the
 * layout at the current width, so a wrapped hint gets the height of all its lines.
 */
#include "setup_common/loop_maintenance_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/d_spin_edit.h"

namespace {

// The object name is what the language files match captions against, so it must stay as given.
TDSpinEdit* WholeNumberEdit(QWidget* parent, const char* name) {
  auto* edit = new TDSpinEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetDecimal(0);
  // An integer edit: every whole number in plain digits, never as 3.009E4.
  edit->SetPrecision(15);
  edit->SetIncrement(1);
  edit->SetValue(0);
  return edit;
}

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

TLoopMaintenanceForm::TLoopMaintenanceForm(QWidget* owner, const TCaptions& captions)
    : QDialog(owner), designHeight_(captions.Height) {
  setObjectName(QString::fromLatin1(captions.FormName));
  setWindowTitle(QStringLiteral("Loop maintenance"));

  lblLoopMaintenance = NamedLabel(this, "lblLoopMaintenance", QString::fromUtf8(captions.Hint));
  lblLoopMaintenance->setWordWrap(true);
  lblIrOut = NamedLabel(this, "lblIrOut", QString::fromUtf8(captions.OutputCaption));
  seIrOut = WholeNumberEdit(this, "seIrOut");
  if (captions.AmbientRow) {
    lblAmbientOut = NamedLabel(this, "lblAmbientOut", QStringLiteral("Ambient out [%]:"));
    seAmbientOut = WholeNumberEdit(this, "seAmbientOut");
    // The ambient output is a percentage, so the edit's limits are 0 to 100.
    seAmbientOut->SetMinValue(0);
    seAmbientOut->SetMaxValue(100);
  }
  BtnReset = new QPushButton(QStringLiteral("&Reset to normal mode"), this);
  BtnReset->setObjectName(QStringLiteral("BtnReset"));
  BtnClose = new QPushButton(QStringLiteral("&Close and reset to normal mode"), this);
  BtnClose->setObjectName(QStringLiteral("BtnClose"));
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);

  auto* grid = new QGridLayout;
  grid->addWidget(lblIrOut, 0, 0);
  grid->addWidget(seIrOut, 0, 1);
  if (captions.AmbientRow) {
    grid->addWidget(lblAmbientOut, 1, 0);
    grid->addWidget(seAmbientOut, 1, 1);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblLoopMaintenance);
  layout->addLayout(grid);
  layout->addWidget(BtnReset);
  layout->addWidget(BtnClose);
  // A starting size only: FitToContents, run on showing, widens it to what the layout needs and
  // keeps at least the captions' height.
  resize(239, captions.Height);
}

void TLoopMaintenanceForm::setVisible(bool visible) {
  if (visible) FitToContents();
  QDialog::setVisible(visible);
}

void TLoopMaintenanceForm::FitToContents() {
  QLayout* l = layout();
  // Activating first makes the minimum sizes read below reflect the current texts.
  l->activate();
  const int w = std::max(width(), l->totalMinimumSize().width());
  int h = l->totalMinimumSize().height();
  // With the word-wrapped hint the height depends on the width: a hint that takes three lines at
  // width w needs more than its one-line minimum.
  if (l->hasHeightForWidth()) h = std::max(h, l->totalHeightForWidth(w));
  setMinimumSize(w, h);
  // The minimum size keeps the user from shrinking the form below its contents; the height starts
  // at the design height unless the contents need more.
  resize(w, std::max(designHeight_, h));
}

#include "setup_brio/brio_adjust_slope_dlg.h"

#include <QShowEvent>

TBrioAdjustSlopeDlg::TBrioAdjustSlopeDlg(const TModel& model, QWidget* parent)
    : TAdjustSlopeDlg(parent), model_(model), fields_(model.Range, model.FieldScale) {
  setObjectName(QString::fromLatin1(model.FormName));
  // The output kind is the model's: no mode to show.
  SetBackend(&fields_);
  // Three times as many temperature labels as the device dialog allows.
  TemperatureLabelFactor = 3;
  resize(480, 350);
}

void TBrioAdjustSlopeDlg::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    fields_.LoTemp = LoTemp;
    fields_.HiTemp = HiTemp;
    fields_.LoOutput = LoOutput;
    fields_.HiOutput = HiOutput;
    fields_.Fahrenheit = Fahrenheit;
  }
  TAdjustSlopeDlg::showEvent(event);
}

void TBrioAdjustSlopeDlg::done(int result) {
  // Cancel has put back the values of the opening by now.
  LoTemp = fields_.LoTemp;
  HiTemp = fields_.HiTemp;
  LoOutput = fields_.LoOutput;
  HiOutput = fields_.HiOutput;
  TAdjustSlopeDlg::done(result);
}

bool TBrioAdjustSlopeDlg::Edit(TBrioSlopeHandOver& v) {
  TempMin = v.TempMin;
  TempMax = v.TempMax;
  Fahrenheit = v.Fahrenheit;
  TempRaster = v.TempRaster;
  OutputRaster = v.OutputRaster;
  DiagramColor = v.DiagramColor;
  LoTemp = v.LoTemp;
  HiTemp = v.HiTemp;
  LoOutput = v.LoOutput;
  HiOutput = v.HiOutput;
  if (exec() != QDialog::Accepted) return false;
  v.TempRaster = TempRaster;
  v.OutputRaster = OutputRaster;
  v.DiagramColor = DiagramColor;
  v.LoTemp = LoTemp;
  v.HiTemp = HiTemp;
  v.LoOutput = LoOutput;
  v.HiOutput = HiOutput;
  return true;
}

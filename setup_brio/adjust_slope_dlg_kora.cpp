#include "setup_brio/adjust_slope_dlg_kora.h"

TBrioAdjustSlopeDlg::TModel TAdjustSlopeDlgKora::KoraModel() {
  TModel m;
  m.FormName = "AdjustSlopeDlgKora";
  m.Range = SlopeMath::OutputRange(3);  // 4..20 "mA"
  m.Range.smallUnit = QStringLiteral("uA");
  m.Range.slopeDecimals = 0;
  m.Range.unitSlopeFromOne = true;
  // The points stay on tenths of a milliampere, one tenth apart at least.
  m.Range.outputStep = 100;
  m.FieldScale = kTenthsPerMicroampere;
  return m;
}

TAdjustSlopeDlgKora::TAdjustSlopeDlgKora(QWidget* parent) : TBrioAdjustSlopeDlg(KoraModel(), parent) {}

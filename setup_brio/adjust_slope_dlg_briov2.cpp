/*
 * Builds the Briov2 descriptor from output range 0 with a whole-number slope and a field scale of
 * 1, then passes it to the shared Brio dialog.
 */
#include "setup_brio/adjust_slope_dlg_briov2.h"

TBrioAdjustSlopeDlg::TModel TAdjustSlopeDlgBriov2::Briov2Model() {
  TModel m;
  m.FormName = "AdjustSlopeDlgBriov2";
  m.Range = SlopeMath::OutputRange(0);  // 0..10 "V", "mV"
  m.Range.slopeDecimals = 0;
  m.FieldScale = 1.0;  // millivolts
  return m;
}

TAdjustSlopeDlgBriov2::TAdjustSlopeDlgBriov2(QWidget* parent) : TBrioAdjustSlopeDlg(Briov2Model(), parent) {}

#pragma once

#include "setup_brio/brio_adjust_slope_dlg.h"

// The output slope dialog of a Briov2 device: an output of 0 to 10 V, the
// points' outputs exchanged in millivolts, the slope shown in whole
// millivolts per degree.
class TAdjustSlopeDlgBriov2 : public TBrioAdjustSlopeDlg {
  Q_OBJECT

 public:
  static TModel Briov2Model();

  explicit TAdjustSlopeDlgBriov2(QWidget* parent = nullptr);
};

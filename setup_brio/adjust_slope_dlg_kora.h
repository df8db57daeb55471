#pragma once

#include "setup_brio/brio_adjust_slope_dlg.h"

// The output slope dialog of a Kora device: a current output of 4 to 20 mA,
// the points' outputs exchanged in tenths of a milliampere (the unit the
// device stores them in), the slope shown in whole microamperes per degree
// ("uA"), or in whole milliamperes from one milliampere per degree up.
class TAdjustSlopeDlgKora : public TBrioAdjustSlopeDlg {
  Q_OBJECT

 public:
  // Tenths of a milliampere per thousandth of a milliampere.
  static constexpr double kTenthsPerMicroampere = 0.01;

  static TModel KoraModel();

  explicit TAdjustSlopeDlgKora(QWidget* parent = nullptr);
};

#pragma once

#include <cstdint>

#include "setup_common/adjust_slope_dlg.h"
#include "setup_common/slope_field_backend.h"

// The output slope dialog of a Brio model: its setup dialog hands in the
// two points of the analog output line, the dialog edits them (typed or
// dragged, stored one second after the last change) and the setup dialog
// takes them back after OK; the device is written later with the rest of
// its parameter image. Cancel gives back what was handed in.
//
// The models differ only in their descriptor: the output range with its
// unit texts and the unit in which the points' outputs are exchanged.
// What a Brio setup dialog hands its output-slope dialog and takes back:
// the range pair, the unit, the diagram's rasters and colour, and the two
// points (temperatures in degrees Celsius, outputs in the model's exchange
// unit).
struct TBrioSlopeHandOver {
  float TempMin = 0.0f;
  float TempMax = 0.0f;
  bool Fahrenheit = false;
  std::uint8_t TempRaster = 0;
  std::uint8_t OutputRaster = 0;
  std::uint32_t DiagramColor = 0;
  float LoTemp = 0.0f;
  float HiTemp = 0.0f;
  std::int32_t LoOutput = 0;
  std::int32_t HiOutput = 0;
};

class TBrioAdjustSlopeDlg : public TAdjustSlopeDlg {
  Q_OBJECT

 public:
  struct TModel {
    // The form's name (its section of the language file).
    const char* FormName = "";
    SlopeMath::TOutputRange Range;
    // Exchanged output units per thousandth of the output unit: 1 for
    // millivolts of a range in volts, 0.01 for tenths of a milliampere.
    double FieldScale = 1.0;
  };

  explicit TBrioAdjustSlopeDlg(const TModel& model, QWidget* parent = nullptr);

  // Set before showing, together with the editor's TempMin, TempMax,
  // Fahrenheit (fixed while shown), TempRaster, OutputRaster and
  // DiagramColor. After OK they hold the edited points, after Cancel what
  // was handed in.
  float LoTemp = 0.0f;  // degrees Celsius
  float HiTemp = 0.0f;
  std::int32_t LoOutput = 0;  // in the model's exchange unit
  std::int32_t HiOutput = 0;

  const TModel& Model() const { return model_; }

  // Hands `values` in, shows the dialog modally and takes the points, the
  // rasters and the colour back after OK (true); Cancel leaves `values`.
  bool Edit(TBrioSlopeHandOver& values);

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TModel model_;
  SlopeFieldBackend fields_;
};

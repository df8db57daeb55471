#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <span>

#include "drivers/brio/brio_image.h"
#include "setup_brio/brio_config_file.h"
#include "setup_common/setup_values.h"

// The Briov2 setup dialog's configuration file: its model lines, its
// controls in form order, its file names. The format is BrioConfigFile's.
class Briov2ConfigFile {
 public:
  using ControlName = BrioControlName;
  // Every control the file carries, in the order the form creates them
  // (pages General, IN, OUT, status LED, post processing, material table,
  // calibration).
  static std::span<const ControlName> Controls();
  // A registry of Controls() held in `values` (without widgets; `values`
  // must outlive it).
  static BrioControlRegistry ValueRegistry(SetupValues& values);

  // Writes "_Device_Model=Briov2/Sela", accepts it and "_Device_Model=Briov2";
  // reads every kind of control; the IN mode is applied after every other
  // line; `postLoad` runs after a whole body (the ambient-source exit and
  // the common exit handler with the load button as sender).
  static BrioConfigFileProfile Profile(std::function<void()> postLoad = {});

  // "Briov2_" + the 24-bit serial number of calibration data bytes 2 (high),
  // 3 and 4 + ".cfg".
  static QString DefaultFileName(const BrioCalibrationImage& calibration);
  // The save dialog's filters ("All (*.*)" first, the second selected).
  static QStringList NameFilters();
  static QString SelectedNameFilter();
  // The open dialog's filters and its preset name.
  static QStringList LoadNameFilters();
  static QString LoadSelectedNameFilter();
  static QString LoadPattern() { return QStringLiteral("Briov2_*.cfg"); }
};

#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <span>

#include "setup_brio/brio_config_file.h"
#include "setup_common/setup_values.h"

// The Kora setup dialog's configuration file: its model line, its controls
// in form order, its file names. The format is BrioConfigFile's.
class KoraConfigFile {
 public:
  using ControlName = BrioControlName;
  // Every control the file carries, in the order the form creates them
  // (pages General, mA output, IN, OUT, status LED, post processing,
  // calibration).
  static std::span<const ControlName> Controls();
  // A registry of Controls() held in `values` (without widgets; `values`
  // must outlive it).
  static BrioControlRegistry ValueRegistry(SetupValues& values);

  // Writes and accepts "_Device_Model=Kora" only; reads every kind of
  // control; the IN mode is applied after every other line; `postLoad` runs
  // after a whole body (the ambient-source exit and the common exit handler
  // with the load button as sender).
  static BrioConfigFileProfile Profile(std::function<void()> postLoad = {});

  // "Duna2Wv2_" + the device's serial number in decimal + ".cfg".
  static QString DefaultFileName(std::uint32_t serialNumber);
  // The filters of both file dialogs ("All (*.*)" first, the second selected).
  static QStringList NameFilters();
  static QString SelectedNameFilter();
  static QString LoadPattern() { return QStringLiteral("Duna2Wv2_*.cfg"); }
};

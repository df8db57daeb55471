#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "setup_brio/brio_setup_images.h"

class TpyreonBrio;
class TpyreonBrio_mA;

// What the main window writes to a Brio device after its setup dialog
// closed with OK: the driver routine chosen by the device type code and the
// images the dialog gave back, its run on the device's driver, and the
// status text that reports the result. Also the copy of the driver's
// images the dialog starts from.
class TBrioSetupWriteBack {
 public:
  enum class TRoutine {
    None,                              // nothing applies: nothing is written
    Configuration,                     // first generation: the configuration
    ConfigurationAndCalibration,       // 4-20 mA, old calibration layout
    ConfigurationAndNewCalibration,    // 4-20 mA, new calibration layout
    Briov2Images,                      // user, table and factory images
    KoraConfigurationThenCalibration,  // Kora, new layout: configuration, then the calibration
    KoraImages,                        // Kora, old layout: configuration and calibration
  };

  // The routine for device type `code` and the images the dialog gave back.
  // The 4-20 mA models write the calibration layout their dialog edits
  // (BrioCalibrationLayout); with none, nothing (TRoutine::None).
  static TRoutine Choose(std::uint8_t code, const TBrioSetupImages& images);

  // The driver's images, as the dialog of device type `code` starts from
  // them (on the device's session thread).
  static TBrioSetupImages Take(const TpyreonBrio& driver);
  static TBrioSetupImages Take(const TpyreonBrio_mA& driver);

  // How a routine's run ended.
  struct TWriteOutcome {
    bool Written = false;  // every write it makes succeeded
    // How many of the routine's images, in the order it writes them, are
    // known to be stored: a routine of separate loader sessions knows that
    // the ones before a failed session went through; one session that
    // fails may have stored any part of it, so none counts as known.
    int Stored = 0;
  };

  // Runs `routine` on the driver (on the device's session thread).
  // TRoutine::None, or a routine of the other generation, writes nothing
  // and fails.
  static TWriteOutcome Write(TpyreonBrio& driver, TRoutine routine, const TBrioSetupImages& images);
  static TWriteOutcome Write(TpyreonBrio_mA& driver, TRoutine routine, const TBrioSetupImages& images);
  // The images `routine` writes, in order, as the user knows them (none
  // for TRoutine::None).
  static QStringList ImagesOf(TRoutine routine);

  // The key of the text appended to the status text: "OK!" when the write
  // succeeded, "Failed!" otherwise (nothing written counts as failed: the
  // user's changes did not reach the device).
  static QString ResultKey(bool written);
};

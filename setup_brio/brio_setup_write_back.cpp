/*
 * Turns a device type code and the images a setup dialog returned into one write routine, copies a
 * driver's images for the dialog to start from, and runs the chosen routine on the matching driver
 * class. Choose picks the routine, and the Write overload for the driver's class then dispatches
 * it. The first-generation overload accepts only Configuration; the 4-20 mA overload accepts the
 * other routines. AllOrNothing and ImagesOf turn a single-session result into a stored count, and
 * ResultKey turns the final flag into the key of the status text.
 */
#include "setup_brio/brio_setup_write_back.h"

#include "drivers/brio/pyreon_brio.h"
#include "drivers/brio/pyreon_brio_ma.h"
#include "drivers/device_type.h"
#include "setup_brio/brio_calibration_layout.h"

// Only Brio2W, Duna2Wv1 and Fenn2W consult the calibration layout, which is derived from the
// dialog's calibration version and feature word. Duna2Wv2 and Duna2W2Mv2 both choose by the
// IsDuna2W2Mv2 flag in the images, not by which of the two codes arrived.
TBrioSetupWriteBack::TRoutine TBrioSetupWriteBack::Choose(std::uint8_t code, const TBrioSetupImages& images) {
  switch (code) {
    case DeviceType::Voduz1:
    case DeviceType::Dunav1:
      return TRoutine::Configuration;
    case DeviceType::Brio2W:
    case DeviceType::Duna2Wv1:
    case DeviceType::Fenn2W:
      switch (BrioCalibrationLayout::Of(images.CalibrationVersion(), images.FeatureWord)) {
        case BrioCalibrationLayout::TLayout::Old:
          return TRoutine::ConfigurationAndCalibration;
        case BrioCalibrationLayout::TLayout::New:
          return TRoutine::ConfigurationAndNewCalibration;
        case BrioCalibrationLayout::TLayout::None:
          return TRoutine::None;
      }
      // Reached only if the layout lookup yields a value outside its three enumerators; the
      // routine then writes nothing.
      return TRoutine::None;
    case DeviceType::Briov2:
    case DeviceType::Dunav2:
      return TRoutine::Briov2Images;
    case DeviceType::Duna2Wv2:
    case DeviceType::Duna2W2Mv2:
      return images.IsDuna2W2Mv2 ? TRoutine::KoraConfigurationThenCalibration : TRoutine::KoraImages;
    default:
      return TRoutine::None;
  }
}

// Only the configuration and calibration images are copied; every other field stays as a
// default-constructed TBrioSetupImages holds it.
TBrioSetupImages TBrioSetupWriteBack::Take(const TpyreonBrio& driver) {
  TBrioSetupImages images;
  images.Config = driver.ConfigImage();
  images.Calibration = driver.CalibrationImage();
  return images;
}

TBrioSetupImages TBrioSetupWriteBack::Take(const TpyreonBrio_mA& driver) {
  TBrioSetupImages images;
  // Besides the two images, the new calibration, the extended image, the flags and both range
  // pairs are copied, so Choose and the dialog can work from the copy alone.
  images.Config = driver.ConfigImage(1);
  images.Calibration = driver.CalibrationImage(1);
  images.NewCalibration = driver.NewCalibrationImage();
  images.Extended = driver.ExtendedImage();
  images.FeatureWord = driver.FeatureWord();
  images.HasExtendedIdentity = driver.HasExtendedIdentity();
  images.IsHighResolution = driver.IsHighResolution();
  images.IsDuna2W2Mv2 = driver.IsDuna2W2Mv2();
  images.SupportsInputOff = driver.SupportsInputOff();
  images.HasTCKTable = driver.HasTCKTable();
  images.OutputModeMask = driver.GetOutputModeMask();
  images.DriverRangeLow = driver.RangeLow();
  images.DriverRangeHigh = driver.RangeHigh();
  images.DriverRange2Low = driver.Range2Low();
  images.DriverRange2High = driver.Range2High();
  return images;
}

namespace {

// A routine that runs in one session either stores every image it names or none is known stored.
// For example, a successful Briov2Images run gives {true, 3}, and a failed one gives {false, 0}.
TBrioSetupWriteBack::TWriteOutcome AllOrNothing(bool written, TBrioSetupWriteBack::TRoutine routine) {
  return {written, written ? int(TBrioSetupWriteBack::ImagesOf(routine).size()) : 0};
}

}  // namespace

TBrioSetupWriteBack::TWriteOutcome TBrioSetupWriteBack::Write(TpyreonBrio& driver, TRoutine routine,
                                                              const TBrioSetupImages& images) {
  // Every routine except Configuration, None included, returns the default outcome {false, 0}
  // without touching the driver.
  if (routine != TRoutine::Configuration) return {};
  return AllOrNothing(driver.WriteConfiguration(images.Config), routine);
}

TBrioSetupWriteBack::TWriteOutcome TBrioSetupWriteBack::Write(TpyreonBrio_mA& driver, TRoutine routine,
                                                              const TBrioSetupImages& images) {
  switch (routine) {
    case TRoutine::ConfigurationAndCalibration:
      return AllOrNothing(driver.WriteConfigurationAndCalibration(images.Config, images.Calibration), routine);
    case TRoutine::ConfigurationAndNewCalibration:
      return AllOrNothing(driver.WriteConfigurationAndNewCalibration(images.Config, images.NewCalibration),
                          routine);
    case TRoutine::Briov2Images:
      return AllOrNothing(driver.WriteBriov2Images(images.Config, images.Extended, images.Calibration), routine);
    case TRoutine::KoraConfigurationThenCalibration:
      // Two loader sessions: the configuration is stored once its own
      // session went through, whatever becomes of the calibration's.
      if (!driver.WriteKoraConfiguration(images.Config)) return {};
      // The configuration's session went through but the calibration's did not, so exactly the
      // first of the two images counts as stored.
      if (!driver.WriteCalibrationImage(images.NewCalibration)) return {false, 1};
      return {true, 2};
    case TRoutine::KoraImages:
      return AllOrNothing(driver.WriteKoraImages(images.Config, images.Calibration), routine);
    default:
      return {};
  }
}

// AllOrNothing takes its stored count from the length of these lists, so each list must name
// exactly the images its routine writes.
QStringList TBrioSetupWriteBack::ImagesOf(TRoutine routine) {
  const QString config = QStringLiteral("configuration (0x1000)");
  const QString calibration = QStringLiteral("calibration (0x1080)");
  switch (routine) {
    case TRoutine::Configuration:
      return {config};
    case TRoutine::ConfigurationAndCalibration:
    case TRoutine::ConfigurationAndNewCalibration:
    case TRoutine::KoraConfigurationThenCalibration:
    case TRoutine::KoraImages:
      return {config, calibration};
    case TRoutine::Briov2Images:
      return {config, QStringLiteral("extended configuration (0xC000)"), calibration};
    case TRoutine::None:
      return {};
  }
  return {};
}

QString TBrioSetupWriteBack::ResultKey(bool written) {
  return written ? QStringLiteral("OK!") : QStringLiteral("Failed!");
}

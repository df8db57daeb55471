#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "setup_brio/dazo4_20_codec.h"

// The binary configuration file of the 4-20 mA models (no header, no
// checksum):
//   bytes   0-127  the calibration image's data (old layout)
//   bytes 128-255  the configuration image's data
//   bytes 256-     the file's own name (UTF-8, without its folder) and
//                  "data", at most 255 bytes, no length and no terminator
// Loading takes the configuration block only: a device's calibration never
// comes from a file.
class Dazo4_20ConfigFile {
 public:
  static constexpr int kBlockSize = 128;
  static constexpr int kImagesSize = 2 * kBlockSize;
  static constexpr int kMaxTrailer = 255;

  struct Result {
    bool Ok = false;
    QString Error;  // the user's message when not Ok
    explicit operator bool() const { return Ok; }
  };

  // The bytes saved under `fileName` (its last path component names the
  // trailer; a name too long for it is cut at a character boundary, keeping
  // the "data" end).
  static QByteArray Compose(const Dazo4_20Images& images, const QString& fileName);
  // The trailer for a file name.
  static QByteArray Trailer(const QString& fileName);
  // Writes Compose() through a temporary file renamed over `path`; a
  // failure is reported (WriteErrorText()) and leaves an earlier file as it was.
  static Result Save(const QString& path, const Dazo4_20Images& images);

  // The configuration block of a file's bytes: nothing for fewer than 256
  // bytes, and for a longer file whose trailer does not end in "data" (a
  // text configuration file, or anything else not saved as this format).
  static std::optional<QByteArray> ConfigurationBlock(const QByteArray& bytes);
  // Reads `path` and copies its configuration block into images.Config
  // (the loaded flag and the calibration images stay); a file that cannot
  // be read or is not of this format changes nothing and gives
  // ReadErrorText(). The caller sets its LoadedFromFile and decodes.
  static Result Load(const QString& path, Dazo4_20Images& images);

  static QString ReadErrorText() { return QStringLiteral("Error reading Brio configuration file!"); }
  static QString WriteErrorText() { return QStringLiteral("Error writing Brio configuration file!"); }

  // The device type's name and "_": "Brio 2W_", "Duna2Wv1_", "Fenn 2W_".
  static QString FileNamePrefix(std::uint8_t deviceType);
  // The save dialog's proposal: prefix + the serial number (calibration
  // bytes 2, 3, 4, the first the highest) + ".cfg".
  static QString DefaultFileName(std::uint8_t deviceType, const BrioCalibrationImage& calibration);
  // The open dialog's proposal: prefix + "*.cfg".
  static QString LoadPattern(std::uint8_t deviceType);
  // The file dialogs' filters, "All (*.*)" first and the device's own
  // second (to be selected): "<name> Configuration (<name>_*.cfg)", a blank
  // in the pattern matched by "?".
  static QStringList NameFilters(std::uint8_t deviceType);
  static QString SelectedNameFilter(std::uint8_t deviceType);
};

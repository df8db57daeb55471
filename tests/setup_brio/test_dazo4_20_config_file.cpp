/*
 * Checks the binary configuration file of the 4-20 mA devices: the file-name prefixes and dialog
 * filters for each device type, the saved layout, the replacement of an existing file, and what
 * Load accepts. A saved file holds 128 calibration bytes, then 128 configuration bytes, then a
 * trailer: the file's own name in UTF-8 followed by "data", at most 255 bytes in all.
 * SeededDeviceImages gives every block distinct bytes so that a swapped or shifted block shows.
 * The helpers read and write raw files with a fresh QFile on each call. Each test works in its own
 * QTemporaryDir, which is removed when it goes out of scope.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QString>
#include <QTemporaryDir>

#include "setup_brio/dazo4_20_config_file.h"

namespace {

// Calibration counts up from 0 to 127, configuration counts down from 255 to 128, and the new
// calibration is all 0xA5, so a block written in the wrong place or order fails the comparisons.
Dazo4_20Images SeededDeviceImages() {
  Dazo4_20Images images;
  images.Config.Loaded = true;
  images.Calibration.Loaded = true;
  images.NewCalibration.Loaded = true;
  for (std::size_t i = 0; i < 128; ++i) {
    images.Calibration.Data[i] = static_cast<std::uint8_t>(i);
    images.Config.Data[i] = static_cast<std::uint8_t>(255 - i);
    images.NewCalibration.Data[i] = static_cast<std::uint8_t>(0xA5);
  }
  // The serial number is read big-endian over bytes 2 to 4: 0x00, 0x30 and 0x39 give 0x003039.
  images.Calibration.Data[2] = 0x00;  // serial 12345
  images.Calibration.Data[3] = 0x30;
  images.Calibration.Data[4] = 0x39;
  return images;
}

// Copies the 128 bytes so that they compare directly with slices of a file read back.
QByteArray AsByteArray(const std::array<std::uint8_t, 128>& data) {
  return QByteArray(reinterpret_cast<const char*>(data.data()), 128);
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // True only if the file opened and every byte was written; Truncate makes a shorter write
  // replace longer old contents.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as an empty array.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Dazo4_20ConfigFileTest, NamesAndFilters) {
  EXPECT_EQ(Dazo4_20ConfigFile::FileNamePrefix(5), QStringLiteral("Brio 2W_"));
  EXPECT_EQ(Dazo4_20ConfigFile::FileNamePrefix(6), QStringLiteral("Duna2Wv1_"));
  EXPECT_EQ(Dazo4_20ConfigFile::FileNamePrefix(7), QStringLiteral("Fenn 2W_"));
  EXPECT_EQ(Dazo4_20ConfigFile::DefaultFileName(5, SeededDeviceImages().Calibration),
            QStringLiteral("Brio 2W_12345.cfg"));
  BrioCalibrationImage all;
  // All three serial bytes at 0xFF give 16777215, the largest 24-bit value, so the serial is read
  // unsigned over exactly three bytes.
  all.Data[2] = all.Data[3] = all.Data[4] = 0xFF;
  EXPECT_EQ(Dazo4_20ConfigFile::DefaultFileName(6, all), QStringLiteral("Duna2Wv1_16777215.cfg"));
  EXPECT_EQ(Dazo4_20ConfigFile::LoadPattern(7), QStringLiteral("Fenn 2W_*.cfg"));
  // The filter pattern has "?" where the prefix has a space ("Brio?2W_*.cfg"), and "All (*.*)"
  // comes first.
  EXPECT_EQ(
      Dazo4_20ConfigFile::NameFilters(5),
      (QStringList{QStringLiteral("All (*.*)"), QStringLiteral("Brio 2W Configuration (Brio?2W_*.cfg)")}));
  EXPECT_EQ(Dazo4_20ConfigFile::SelectedNameFilter(6),
            QStringLiteral("Duna2Wv1 Configuration (Duna2Wv1_*.cfg)"));
}

TEST(Dazo4_20ConfigFileTest, SavedBytesAreTheImagesAndTheNameTrailer) {
  const QTemporaryDir dir;
  const Dazo4_20Images images = SeededDeviceImages();
  const QString path = dir.filePath(QStringLiteral("Brio 2W_12345.cfg"));
  const Dazo4_20ConfigFile::Result saved = Dazo4_20ConfigFile::Save(path, images);
  ASSERT_TRUE(saved.Ok) << saved.Error.toStdString();
  const QByteArray bytes = ReadFile(path);
  // 277 = 128 calibration bytes + 128 configuration bytes + 17 bytes of "Brio 2W_12345.cfg" + 4
  // bytes of "data".
  ASSERT_EQ(bytes.size(), 277);
  EXPECT_EQ(bytes.left(128), AsByteArray(images.Calibration.Data));
  EXPECT_EQ(bytes.mid(128, 128), AsByteArray(images.Config.Data));
  EXPECT_EQ(bytes.mid(256), QByteArray("Brio 2W_12345.cfgdata"));
  // Compose builds the same bytes in memory from the images and the path, so Save writes exactly
  // what Compose returns.
  EXPECT_EQ(Dazo4_20ConfigFile::Compose(images, path), bytes);
  // The temporary file was renamed: only the file itself is there.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("Brio 2W_12345.cfg")});

  // Saving again replaces the file as a whole.
  WriteFile(path, QByteArray(1000, 'x'));
  Dazo4_20Images other = images;
  other.Config.Data.fill(0x11);
  ASSERT_TRUE(Dazo4_20ConfigFile::Save(path, other).Ok);
  const QByteArray again = ReadFile(path);
  // The file shrinks from the planted 1000 bytes to 277, so no tail of the old contents survives.
  ASSERT_EQ(again.size(), 277);
  EXPECT_EQ(again.mid(128, 128), QByteArray(128, '\x11'));
}

TEST(Dazo4_20ConfigFileTest, TheTrailerHoldsTheNameInUtf8AndNeverMoreThan255Bytes) {
  // Only the file name goes into the trailer, without its folder, and "ä" takes two bytes in
  // UTF-8.
  EXPECT_EQ(Dazo4_20ConfigFile::Trailer(QStringLiteral("/some/folder/Fenn 2W_\u00e4.cfg")),
            QByteArray("Fenn 2W_\xc3\xa4.cfgdata"));
  EXPECT_EQ(Dazo4_20ConfigFile::Trailer(QStringLiteral("x.cfg")), QByteArray("x.cfgdata"));
  // 251 bytes of name fit exactly; more are cut, never inside a character.
  const QString fits = QString(247, QLatin1Char('a')) + QStringLiteral(".cfg");
  EXPECT_EQ(Dazo4_20ConfigFile::Trailer(fits), fits.toUtf8() + "data");
  // Each name is some single-byte "b"s, 126 two-byte "ä" and ".cfg", which is extra + 256 bytes
  // and so more than the 251 allowed. With extra 0 the cut stops at 250 bytes (125 "ä"), because
  // 251 would split a character. With extra 1 it lands exactly on 251. Hence at least 250 bytes,
  // always a valid prefix.
  for (int extra = 0; extra < 4; ++extra) {
    const QString name =
        QString(extra, QLatin1Char('b')) + QString(126, QChar(0x00e4)) + QStringLiteral(".cfg");
    const QByteArray trailer = Dazo4_20ConfigFile::Trailer(name);
    EXPECT_LE(trailer.size(), 255) << extra;
    EXPECT_TRUE(trailer.endsWith("data"));
    const QByteArray namePart = trailer.chopped(4);
    EXPECT_EQ(QString::fromUtf8(namePart).toUtf8(), namePart) << extra;  // valid UTF-8
    EXPECT_TRUE(name.toUtf8().startsWith(namePart));
    EXPECT_GE(namePart.size(), 250);
  }
  // A real file of the longest name the system allows.
  const QTemporaryDir dir;
  // 251 characters plus ".cfg" make a 255-character name. Its trailer is cut to 251 name bytes
  // plus "data", 255 in all, so the file is 256 + 255 bytes.
  const QString longest = dir.filePath(QString(251, QLatin1Char('n')) + QStringLiteral(".cfg"));
  ASSERT_TRUE(Dazo4_20ConfigFile::Save(longest, SeededDeviceImages()).Ok);
  const QByteArray bytes = ReadFile(longest);
  EXPECT_EQ(bytes.size(), 256 + 255);
  EXPECT_TRUE(bytes.endsWith("data"));
  Dazo4_20Images loaded;
  EXPECT_TRUE(Dazo4_20ConfigFile::Load(longest, loaded).Ok);
}

TEST(Dazo4_20ConfigFileTest, LoadTakesTheConfigurationBlockOnly) {
  const QTemporaryDir dir;
  const Dazo4_20Images file = SeededDeviceImages();
  // The start images differ from the file in every block, so a load that touches anything but the
  // configuration block, or touches anything on failure, shows.
  Dazo4_20Images start;
  start.Config.Loaded = true;
  start.Calibration.Loaded = true;
  start.Calibration.Data.fill(0x77);
  start.NewCalibration.Data.fill(0x66);
  start.Config.Data.fill(0x55);

  struct Case {
    const char* what;
    QByteArray bytes;
    bool loads;
  };
  const QByteArray images = AsByteArray(file.Calibration.Data) + AsByteArray(file.Config.Data);
  // Load accepts exactly 256 bytes, or more when they end in "data", whatever name stands before
  // it. Shorter files, the empty file, a text file and 300 bytes without that ending all fail.
  const Case cases[] = {
      {"exactly 256 bytes", images, true},
      {"saved with its trailer", images + "Brio 2W_1.cfgdata", true},
      {"renamed since (the trailer's name differs)", images + "other.cfgdata", true},
      {"a trailer of just the end", images + "data", true},
      {"200 bytes", images.left(200), false},
      {"255 bytes", images.left(255), false},
      {"empty", QByteArray(), false},
      {"a text configuration file",
       QByteArray("ThermaSentinel-CONFIGURATION-FILE V2\r\n------------------------------------\r\n"
                  "_Device_Model=Briov2\r\n_Tmin=-30.00\xb0"
                  "C\r\n_Tmax=1000.00\xb0"
                  "C\r\n[BEGIN]\r\n") +
           QByteArray("eEmiss=0.950\r\n").repeated(20) + "[END]\r\n",
       false},
      {"anything else of 300 bytes", images + QByteArray(44, 'z'), false},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(QStringLiteral("case.cfg"));
    ASSERT_TRUE(WriteFile(path, c.bytes) || c.bytes.isEmpty());
    Dazo4_20Images target = start;
    const Dazo4_20ConfigFile::Result result = Dazo4_20ConfigFile::Load(path, target);
    EXPECT_EQ(result.Ok, c.loads) << c.what;
    if (c.loads) {
      Dazo4_20Images expected = start;
      // On success only the configuration block is replaced; the Loaded flags and both calibration
      // blocks keep their start values.
      expected.Config.Data = file.Config.Data;  // never the calibration block
      EXPECT_TRUE(target == expected) << c.what;
      EXPECT_TRUE(result.Error.isEmpty());
    } else {
      EXPECT_TRUE(target == start) << c.what;
      // Every rejected content gives the same read error text and leaves the target exactly as it
      // was.
      EXPECT_EQ(result.Error, QStringLiteral("Error reading Brio configuration file!")) << c.what;
    }
  }
  Dazo4_20Images target = start;
  const Dazo4_20ConfigFile::Result missing =
      Dazo4_20ConfigFile::Load(dir.filePath(QStringLiteral("none.cfg")), target);
  EXPECT_FALSE(missing.Ok);
  // A missing file fails with the same text as a malformed one.
  EXPECT_EQ(missing.Error, Dazo4_20ConfigFile::ReadErrorText());
  EXPECT_TRUE(target == start);
}

TEST(Dazo4_20ConfigFileTest, AWriteFailureIsReportedAndLeavesTheOldFile) {
  const QTemporaryDir dir;
  const Dazo4_20Images images = SeededDeviceImages();
  // No such folder.
  const Dazo4_20ConfigFile::Result missing =
      Dazo4_20ConfigFile::Save(dir.filePath(QStringLiteral("missing/Brio 2W_1.cfg")), images);
  EXPECT_FALSE(missing.Ok);
  EXPECT_EQ(missing.Error, Dazo4_20ConfigFile::WriteErrorText());
  // Nothing is created when the folder does not exist.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/Brio 2W_1.cfg"))));
  // The target is a folder: it stays as it was.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.cfg")));
  ASSERT_TRUE(WriteFile(dir.filePath(QStringLiteral("folder.cfg/inside")), "kept"));
  // Saving onto a folder path fails and leaves the folder and its contents untouched.
  EXPECT_FALSE(Dazo4_20ConfigFile::Save(dir.filePath(QStringLiteral("folder.cfg")), images).Ok);
  EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("folder.cfg/inside"))), QByteArray("kept"));
  // A folder without write permission (not for a user whom permissions do not bind).
  if (::geteuid() != 0) {
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const QString path = locked + QStringLiteral("/Brio 2W_12345.cfg");
    ASSERT_TRUE(WriteFile(path, "old contents"));
    // Owner read and execute but no write: nothing new can be created in the folder, so the save
    // fails and the old file must keep its contents.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const Dazo4_20ConfigFile::Result result = Dazo4_20ConfigFile::Save(path, images);
    // Write permission is given back before any check, so QTemporaryDir can remove the folder even
    // when an expectation fails.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(ReadFile(path), QByteArray("old contents"));
  }
}

}  // namespace

#include "setup_brio/dazo4_20_config_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "drivers/sentinel_utils.h"
#include "setup_brio/brio_config_file.h"

namespace {

const QByteArray kTrailerEnd = QByteArrayLiteral("data");

// `bytes` cut to at most `limit` bytes without splitting a UTF-8 sequence.
QByteArray CutUtf8(const QByteArray& bytes, qsizetype limit) {
  if (bytes.size() <= limit) return bytes;
  qsizetype end = limit;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
  return bytes.left(end);
}

}  // namespace

QByteArray Dazo4_20ConfigFile::Trailer(const QString& fileName) {
  const QByteArray name = QFileInfo(fileName).fileName().toUtf8();
  return CutUtf8(name, kMaxTrailer - kTrailerEnd.size()) + kTrailerEnd;
}

QByteArray Dazo4_20ConfigFile::Compose(const Dazo4_20Images& images, const QString& fileName) {
  QByteArray bytes;
  bytes.reserve(kImagesSize + kMaxTrailer);
  bytes.append(reinterpret_cast<const char*>(images.Calibration.Data.data()), kBlockSize);
  bytes.append(reinterpret_cast<const char*>(images.Config.Data.data()), kBlockSize);
  bytes.append(Trailer(fileName));
  return bytes;
}

Dazo4_20ConfigFile::Result Dazo4_20ConfigFile::Save(const QString& path, const Dazo4_20Images& images) {
  const QByteArray bytes = Compose(images, path);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {false, WriteErrorText()};
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return {false, WriteErrorText()};
  }
  if (!file.commit()) return {false, WriteErrorText()};
  return {true, {}};
}

std::optional<QByteArray> Dazo4_20ConfigFile::ConfigurationBlock(const QByteArray& bytes) {
  if (bytes.size() < kImagesSize) return std::nullopt;
  // Every file saved in this format ends with its name and "data" (or has
  // no trailer at all); a text configuration file ends otherwise.
  if (bytes.size() > kImagesSize && !bytes.endsWith(kTrailerEnd)) return std::nullopt;
  return bytes.mid(kBlockSize, kBlockSize);
}

Dazo4_20ConfigFile::Result Dazo4_20ConfigFile::Load(const QString& path, Dazo4_20Images& images) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {false, ReadErrorText()};
  // The two blocks and the file's last bytes; nothing else is needed, so
  // a huge file is never read whole.
  QByteArray bytes = file.read(kImagesSize);
  if (bytes.size() == kImagesSize && file.size() > kImagesSize) {
    const qint64 tail = std::min<qint64>(file.size() - kImagesSize, kTrailerEnd.size());
    if (!file.seek(file.size() - tail)) return {false, ReadErrorText()};
    bytes.append(file.read(tail));
  }
  const std::optional<QByteArray> block = ConfigurationBlock(bytes);
  if (!block || block->size() != kBlockSize) return {false, ReadErrorText()};
  std::copy(block->cbegin(), block->cend(), images.Config.Data.begin());
  return {true, {}};
}

QString Dazo4_20ConfigFile::FileNamePrefix(std::uint8_t deviceType) {
  QString name;
  SentinelUtils::DeviceTypeName(deviceType, name);
  return name + QLatin1Char('_');
}

QString Dazo4_20ConfigFile::DefaultFileName(std::uint8_t deviceType,
                                            const BrioCalibrationImage& calibration) {
  return BrioConfigFile::DefaultFileName(FileNamePrefix(deviceType), calibration);
}

QString Dazo4_20ConfigFile::LoadPattern(std::uint8_t deviceType) {
  return FileNamePrefix(deviceType) + QStringLiteral("*.cfg");
}

QStringList Dazo4_20ConfigFile::NameFilters(std::uint8_t deviceType) {
  return BrioConfigFile::NameFilters(SelectedNameFilter(deviceType));
}

QString Dazo4_20ConfigFile::SelectedNameFilter(std::uint8_t deviceType) {
  QString name;
  SentinelUtils::DeviceTypeName(deviceType, name);
  QString pattern = LoadPattern(deviceType);
  pattern.replace(QLatin1Char(' '), QLatin1Char('?'));  // a filter's patterns are split at blanks
  return name + QStringLiteral(" Configuration (") + pattern + QLatin1Char(')');
}

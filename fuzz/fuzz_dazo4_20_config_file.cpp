// Reads arbitrary bytes as the 4-20 mA models' binary configuration file.
// A file is taken only when it holds both image blocks and, when longer,
// ends with the name trailer's "data"; then exactly its second block becomes
// the configuration data and nothing else changes. Otherwise no image
// changes. Saving under a name made of the input gives a trailer of at most
// 255 bytes, ending in "data", whose name part is valid UTF-8 and reads back.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "fuzz/config_file_fuzz_harness.h"
#include "setup_brio/dazo4_20_config_file.h"

using config_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  config_fuzz::StartApplication("fuzz_dazo4_20_config_file");
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  Dazo4_20Images start;
  start.Config.Data.fill(0x5A);
  start.Calibration.Data.fill(0x11);
  start.NewCalibration.Data.fill(0x22);
  const QString path = config_fuzz::ScratchPath("fuzz_dazo4_20_config_file", "load");
  Check(config_fuzz::WriteAll(path, data, size));
  Dazo4_20Images loaded = start;
  const Dazo4_20ConfigFile::Result result = Dazo4_20ConfigFile::Load(path, loaded);
  const bool expected = size >= 256 && (size == 256 || bytes.endsWith("data"));
  Check(result.Ok == expected);
  Dazo4_20Images want = start;
  if (expected) {
    for (int i = 0; i < 128; ++i) want.Config.Data[i] = data[128 + i];
  } else {
    Check(!result.Error.isEmpty());
  }
  Check(loaded == want);

  // A name of the input's characters (no folder separators).
  QString name = QString::fromUtf8(bytes.left(600));
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  const QByteArray trailer = Dazo4_20ConfigFile::Trailer(name);
  Check(trailer.size() <= Dazo4_20ConfigFile::kMaxTrailer && trailer.endsWith("data"));
  const QByteArray namePart = trailer.chopped(4);
  Check(QString::fromUtf8(namePart).toUtf8() == namePart);
  Check(name.toUtf8().startsWith(namePart));
  const QByteArray composed = Dazo4_20ConfigFile::Compose(start, name);
  Check(Dazo4_20ConfigFile::ConfigurationBlock(composed) ==
        QByteArray(reinterpret_cast<const char*>(start.Config.Data.data()), 128));
  return 0;
}

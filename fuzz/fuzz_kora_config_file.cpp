// Reads arbitrary bytes as a Kora configuration file (V2) the way the Kora
// setup dialog does, against its controls held as plain values: only the
// Kora model line opens a body, the values are of the controls' own kinds,
// the IN mode comes last, and a saved file reads back to the same values.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "fuzz/brio_config_file_fuzz_check.h"
#include "fuzz/config_file_fuzz_harness.h"
#include "setup_brio/kora_config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  config_fuzz::StartApplication("fuzz_kora_config_file");
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  brio_config_fuzz::ReadAndSaveAgain<KoraConfigFile>(bytes);
  return 0;
}

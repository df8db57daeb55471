// Reads arbitrary bytes as a Brio configuration file (V2) the way the
// first-generation and the Briov2 setup dialogs do, against each dialog's
// controls held as plain values. A file that is not valid, or has no body,
// yields nothing; one that is read yields only values of the controls' own
// kinds (texts of at most 255 characters, list items from -1 up, finite spin
// values) and finite range limits. Applying them and saving gives a file
// that reads back to the same marks, items and spin values.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/brio_config_file_fuzz_check.h"
#include "fuzz/config_file_fuzz_harness.h"
#include "setup_brio/brio_config_file.h"
#include "setup_brio/brio_first_gen_config_file.h"
#include "setup_brio/briov2_config_file.h"

using brio_config_fuzz::ReadAndSaveAgain;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  config_fuzz::StartApplication("fuzz_brio_config_file_reader");
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  ReadAndSaveAgain<BrioFirstGenConfigFile>(bytes);
  ReadAndSaveAgain<Briov2ConfigFile>(bytes);
  return 0;
}

#pragma once

// The check the configuration-file fuzzers of the Brio dialogs share: reads
// arbitrary bytes as one dialog's configuration file (V2) against its
// controls held as plain values. A file that is not valid, or has no body,
// yields nothing; one that is read yields only values of the controls' own
// kinds (texts of at most 255 characters, list items from -1 up, finite spin
// values) and finite range limits. Applying them and saving gives a file
// that reads back to the same marks, items and spin values.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <optional>

#include "fuzz/config_file_fuzz_harness.h"
#include "setup_brio/brio_config_file.h"

namespace brio_config_fuzz {

using config_fuzz::Check;

// One dialog's file: `File` is BrioFirstGenConfigFile or Briov2ConfigFile.
template <typename File>
void ReadAndSaveAgain(const QByteArray& bytes) {
  const BrioConfigFileProfile profile = File::Profile();
  SetupValues values;
  const BrioControlRegistry registry = File::ValueRegistry(values);
  const BrioConfigFile::Content content = BrioConfigFile::Parse(bytes, profile, registry);
  if (content.status != BrioConfigFile::Status::Loaded) {
    Check(content.Entries.empty() && !content.RangeLow && !content.RangeHigh);
    return;
  }
  for (const std::optional<float>& limit : {content.RangeLow, content.RangeHigh}) {
    Check(!limit || std::isfinite(*limit));
  }
  bool lastKeysSeen = false;
  for (const BrioConfigFileEntry& e : content.Entries) {
    const BrioControlRegistry::Control* control = registry.Find(e.Name);
    Check(control != nullptr && control->Name == e.Name && control->Kind == e.Value.Kind);
    Check(profile.Reads(e.Value.Kind));
    if (e.Value.Kind == SetupValueKind::Text) Check(e.Value.Text.size() <= BrioConfigFile::kMaxValueLength);
    if (e.Value.Kind == SetupValueKind::ListIndex) Check(e.Value.Index >= -1);
    if (e.Value.Kind == SetupValueKind::Spin) Check(std::isfinite(e.Value.Spin));
    // Controls applied last come after all others, once each.
    const bool last = profile.KeysAppliedLast.contains(e.Name, Qt::CaseInsensitive);
    Check(last || !lastKeysSeen);
    lastKeysSeen = lastKeysSeen || last;
    Check(registry.Apply(e.Name, e.Value));
  }

  const QByteArray saved = BrioConfigFile::Compose(profile, registry, content.RangeLow.value_or(0.0f),
                                                   content.RangeHigh.value_or(0.0f));
  SetupValues again;
  const BrioControlRegistry againRegistry = File::ValueRegistry(again);
  const BrioConfigFile::Content reread = BrioConfigFile::Parse(saved, profile, againRegistry);
  Check(reread.status == BrioConfigFile::Status::Loaded);
  for (const BrioConfigFileEntry& e : reread.Entries) Check(againRegistry.Apply(e.Name, e.Value));
  for (const typename File::ControlName& c : File::Controls()) {
    const QString name = QString::fromLatin1(c.Name);
    if (c.Kind == SetupValueKind::Mark) Check(values.Mark(name) == again.Mark(name));
    if (c.Kind == SetupValueKind::ListIndex) Check(values.Index(name) == again.Index(name));
    // Written with three decimals and eight significant digits: the value
    // read back lies within half a thousandth or a rounding of the eighth digit.
    if (c.Kind == SetupValueKind::Spin && values.Has(name)) {
      const double v = values.Spin(name);
      Check(again.Has(name) && std::fabs(v - again.Spin(name)) <= 0.0005 + std::fabs(v) * 1e-7 + 1e-9);
    }
  }
}

}  // namespace brio_config_fuzz

/*
 * Lists, by name and kind, the controls a Kora configuration file stores, joined from shared
 * section lists with the two lists defined here. The registry, file profile, default file name and
 * dialog filters all serve the load and save of these files.
 */
#include "setup_brio/kora_config_file.h"

#include "setup_brio/brio_second_gen_config_file.h"

namespace {

using namespace brio_config_sections;

// These are the controls of the mA output page, from the output range and the fail-safe groups to
// the output alarm and its currents.
constexpr auto kMilliampereOutput = std::to_array<BrioControlName>({
    {"cbMAmode", Kind::ListIndex},
    {"eTmin", Kind::Text},
    {"eTmax", Kind::Text},
    {"eMAmin", Kind::Text},
    {"eMAmax", Kind::Text},
    {"cbFailsafe", Kind::Mark},
    {"cbAmbFailSafe", Kind::Mark},
    {"eAmbFsTmin", Kind::Text},
    {"eAmbFsTmax", Kind::Text},
    {"eAmbFsmAmin", Kind::Text},
    {"eAmbFsmAmax", Kind::Text},
    {"cbTargetFailSafe", Kind::Mark},
    {"eTargetFsTmin", Kind::Text},
    {"eTargetFsTmax", Kind::Text},
    {"eTargetFsmAmin", Kind::Text},
    {"eTargetFsmAmax", Kind::Text},
    {"cbOutAlarmSource", Kind::ListIndex},
    {"cbOutAlarmMode", Kind::ListIndex},
    {"eOutAlarmTempTarget", Kind::Text},
    {"eOutAlarmTempHead", Kind::Text},
    {"cbAL3DiffMode", Kind::Mark},
    {"eAlarmMAmin", Kind::Text},
    {"eAlarmMAmax", Kind::Text},
    {"CheckBox1", Kind::Mark},
});

// The OUT page adds only its mode list; its other controls come from the shared sections.
constexpr auto kOutputMode = std::to_array<BrioControlName>({{"cbOutMode", Kind::ListIndex}});

// Pages General, mA output, IN (green), OUT (yellow), status LED, post
// processing, calibration.
constexpr auto kKoraControls =
    Join(kGeneral, kMilliampereOutput, kInput, kOutputMode, kBurst, kStatusLed, kHold, kCalibration);

}  // namespace

// ValueRegistry uses the same joined array, so the listed controls and the registered values
// cannot differ.
std::span<const KoraConfigFile::ControlName> KoraConfigFile::Controls() { return kKoraControls; }

BrioControlRegistry KoraConfigFile::ValueRegistry(SetupValues& values) {
  return BrioControlRegistry::OfValues(values, kKoraControls);
}

// The model tag string identifies the file's device model, and the post-load action is passed on
// to the second-generation profile.
BrioConfigFileProfile KoraConfigFile::Profile(std::function<void()> postLoad) {
  return BrioConfigFileProfile::SecondGen(QStringLiteral("_Device_Model=Kora"), std::move(postLoad));
}

// The serial number is written in decimal between the fixed prefix and ".cfg", so serial 66051
// ends in "_66051.cfg".
QString KoraConfigFile::DefaultFileName(std::uint32_t serialNumber) {
  return QStringLiteral("Duna2Wv2_") + QString::number(serialNumber) + QStringLiteral(".cfg");
}

// The list of filters is built around the selected filter that SelectedNameFilter returns.
QStringList KoraConfigFile::NameFilters() { return BrioConfigFile::NameFilters(SelectedNameFilter()); }

QString KoraConfigFile::SelectedNameFilter() {
  return QStringLiteral("Duna2Wv2 Configuration (Duna2Wv2_*.cfg)");
}

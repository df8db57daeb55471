/*
 * Lists the Briov2 dialog's controls as name and kind pairs, grouped by page and joined in the
 * order the form creates them. It also adapts the shared BrioConfigFile machinery to this model: a
 * value registry over those names, the model lines written and accepted, the default file name,
 * and the save and open dialog filters. The groups without a local definition (kGeneral, kInput,
 * kBurst, kStatusLed, kHold, kCalibration) come from brio_config_sections. The local groups add
 * the controls this model carries beyond them. Every member is static and holds no state of its
 * own.
 */
#include "setup_brio/briov2_config_file.h"

#include "setup_brio/brio_second_gen_config_file.h"

namespace {

using namespace brio_config_sections;

// The IN page's four texts for the external analog input's values at 0 V and at 10 V.
constexpr auto kInputSlopes = std::to_array<BrioControlName>({
    {"eEmissAt0V", Kind::Text},
    {"eEmissAt10V", Kind::Text},
    {"eAmbientAt0V", Kind::Text},
    {"eAmbientAt10V", Kind::Text},
});

// The OUT page's mode list, the analog output's scaling, the fail-safe marks with their levels and
// the pin's alarm settings.
constexpr auto kOutput = std::to_array<BrioControlName>({
    {"cbOutMode", Kind::ListIndex},
    {"eTmin", Kind::Text},
    {"eTmax", Kind::Text},
    {"eMVmin", Kind::Text},
    {"eMVmax", Kind::Text},
    {"cbFailsafe", Kind::Mark},
    {"cbAmbFailSafe", Kind::Mark},
    {"eAmbFsTmin", Kind::Text},
    {"eAmbFsTmax", Kind::Text},
    {"eAmbFsmVmin", Kind::Text},
    {"eAmbFsmVmax", Kind::Text},
    {"cbTargetFailSafe", Kind::Mark},
    {"eTargetFsTmin", Kind::Text},
    {"eTargetFsTmax", Kind::Text},
    {"eTargetFsmVmin", Kind::Text},
    {"eTargetFsmVmax", Kind::Text},
    {"cbOutAlarmSource", Kind::ListIndex},
    {"cbOutAlarmMode", Kind::ListIndex},
    {"eOutAlarmTempTarget", Kind::Text},
    {"eOutAlarmTempHead", Kind::Text},
    {"cbAL3DiffMode", Kind::Mark},
    {"eAlarmMVmin", Kind::Text},
    {"eAlarmMVmax", Kind::Text},
});

// The spin edits of the online maintenance group.
constexpr auto kOnlineMaintenance = std::to_array<BrioControlName>({
    {"dsePrealarmDiff", Kind::Spin},
    {"dseTSnoalarm", Kind::Spin},
    {"dseTSprealarm", Kind::Spin},
    {"dseTSalarm", Kind::Spin},
    {"dseVoltageForService", Kind::Spin},
});

// Row by row.
constexpr auto kMaterialTable = std::to_array<BrioControlName>({
    {"cbMaterialTable", Kind::Mark}, {"dseEmiss0", Kind::Spin},          {"dseAl0", Kind::Spin},
    {"cbDiff0", Kind::Mark},         {"dseEmiss1", Kind::Spin},          {"dseAl1", Kind::Spin},
    {"cbDiff1", Kind::Mark},         {"dseEmiss2", Kind::Spin},          {"dseAl2", Kind::Spin},
    {"cbDiff2", Kind::Mark},         {"dseEmiss3", Kind::Spin},          {"dseAl3", Kind::Spin},
    {"cbDiff3", Kind::Mark},         {"dseEmiss4", Kind::Spin},          {"dseAl4", Kind::Spin},
    {"cbDiff4", Kind::Mark},         {"dseEmiss5", Kind::Spin},          {"dseAl5", Kind::Spin},
    {"cbDiff5", Kind::Mark},         {"dseEmiss6", Kind::Spin},          {"dseAl6", Kind::Spin},
    {"cbDiff6", Kind::Mark},         {"dseEmiss7", Kind::Spin},          {"dseAl7", Kind::Spin},
    {"cbDiff7", Kind::Mark},         {"dseEmiss8", Kind::Spin},          {"dseAl8", Kind::Spin},
    {"cbDiff8", Kind::Mark},         {"dseEmiss9", Kind::Spin},          {"dseAl9", Kind::Spin},
    {"cbDiff9", Kind::Mark},         {"rgMatTabPower", Kind::ListIndex},
});

// Pages General, IN (green), OUT (yellow), status LED, post processing,
// material table, calibration.
constexpr auto kBriov2Controls = Join(kGeneral, kInput, kInputSlopes, kOutput, kBurst, kOnlineMaintenance,
                                      kStatusLed, kHold, kMaterialTable, kCalibration);

}  // namespace

// The span views a constexpr array at namespace scope, so it stays valid for as long as the
// program runs.
std::span<const Briov2ConfigFile::ControlName> Briov2ConfigFile::Controls() { return kBriov2Controls; }

// The registry refers to `values`, so the caller keeps them alive while the registry is in use.
BrioControlRegistry Briov2ConfigFile::ValueRegistry(SetupValues& values) {
  return BrioControlRegistry::OfValues(values, kBriov2Controls);
}

// The first line is the one written; the list holds the further line a load also accepts.
BrioConfigFileProfile Briov2ConfigFile::Profile(std::function<void()> postLoad) {
  return BrioConfigFileProfile::SecondGen(QStringLiteral("_Device_Model=Briov2/Sela"), std::move(postLoad),
                                          {QStringLiteral("_Device_Model=Briov2")});
}

// The shared builder adds the serial number and the extension to this prefix.
QString Briov2ConfigFile::DefaultFileName(const BrioCalibrationImage& calibration) {
  return BrioConfigFile::DefaultFileName(QStringLiteral("Briov2_"), calibration);
}

QStringList Briov2ConfigFile::NameFilters() { return BrioConfigFile::NameFilters(SelectedNameFilter()); }

// The save caption reads "Briov2" and the open caption reads "BrioV2", but both match the same
// pattern. Each filter list is built from its own caption.
QString Briov2ConfigFile::SelectedNameFilter() {
  return QStringLiteral("Briov2 Configuration (Briov2_*.cfg)");
}

QStringList Briov2ConfigFile::LoadNameFilters() {
  return BrioConfigFile::NameFilters(LoadSelectedNameFilter());
}

QString Briov2ConfigFile::LoadSelectedNameFilter() {
  return QStringLiteral("BrioV2 Configuration (Briov2_*.cfg)");
}

#include "setup_brio/kora_config_file.h"

namespace {

using Kind = SetupValueKind;

constexpr KoraConfigFile::ControlName kControls[] = {
    // General
    {"eTrans", Kind::Text},
    {"eAvg", Kind::Text},
    {"cbAvgMode", Kind::ListIndex},
    {"eAvgSmartHysterese", Kind::Text},
    {"eEmiss", Kind::Text},
    {"cbAmb_Src", Kind::ListIndex},
    {"eFixAmb", Kind::Text},
    // mA output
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
    // IN (green)
    {"cbInMode", Kind::ListIndex},
    {"cbInAlarmSource", Kind::ListIndex},
    {"cbInAlarmMode", Kind::ListIndex},
    {"eInAlarmTempTarget", Kind::Text},
    {"eInAlarmTempHead", Kind::Text},
    {"cbAL2DiffMode", Kind::Mark},
    {"cbIndicationAtAlarm", Kind::Mark},
    {"eMVin_Percent_Tmin", Kind::Text},
    {"eMVin_Percent_Tmax", Kind::Text},
    // OUT (yellow)
    {"cbOutMode", Kind::ListIndex},
    {"cbBurst1", Kind::ListIndex},
    {"cbBurst2", Kind::ListIndex},
    {"cbBurst3", Kind::ListIndex},
    {"cbBurst4", Kind::ListIndex},
    {"cbBurst5", Kind::ListIndex},
    {"cbBurst6", Kind::ListIndex},
    {"cbBurst7", Kind::ListIndex},
    {"cbBurst8", Kind::ListIndex},
    // Status LED
    {"cbBlueLEDMode", Kind::ListIndex},
    {"cbBlueLEDalarmSource", Kind::ListIndex},
    {"cbBlueLEDalarmMode", Kind::ListIndex},
    {"eBlueLEDalarmTempTarget", Kind::Text},
    {"eBlueLEDalarmTempHead", Kind::Text},
    {"cbAL1DiffMode", Kind::Mark},
    {"cbSightingMode", Kind::ListIndex},
    {"eAimingHysterese", Kind::Text},
    {"eAimingresetTime", Kind::Text},
    {"eLED_Percent_Tmin", Kind::Text},
    {"eLED_Percent_Tmax", Kind::Text},
    // Post processing
    {"cbHoldMode", Kind::ListIndex},
    {"eHTime", Kind::Text},
    {"eHSchwelle", Kind::Text},
    {"eHHysterese", Kind::Text},
    // Calibration
    {"eGain", Kind::Text},
    {"eOffs", Kind::Text},
};

}  // namespace

std::span<const KoraConfigFile::ControlName> KoraConfigFile::Controls() { return kControls; }

BrioControlRegistry KoraConfigFile::ValueRegistry(SetupValues& values) {
  return BrioControlRegistry::OfValues(values, kControls);
}

BrioConfigFileProfile KoraConfigFile::Profile(std::function<void()> postLoad) {
  BrioConfigFileProfile p;
  p.ModelLine = QStringLiteral("_Device_Model=Kora");
  p.AcceptedModelLines = {p.ModelLine};
  p.KindsRead = {SetupValueKind::Mark, SetupValueKind::ListIndex, SetupValueKind::Spin, SetupValueKind::Text};
  p.KeysAppliedLast = {QStringLiteral("cbInMode")};
  p.PostLoad = std::move(postLoad);
  return p;
}

QString KoraConfigFile::DefaultFileName(std::uint32_t serialNumber) {
  return QStringLiteral("Duna2Wv2_") + QString::number(serialNumber) + QStringLiteral(".cfg");
}

QStringList KoraConfigFile::NameFilters() { return {QStringLiteral("All (*.*)"), SelectedNameFilter()}; }

QString KoraConfigFile::SelectedNameFilter() {
  return QStringLiteral("Duna2Wv2 Configuration (Duna2Wv2_*.cfg)");
}

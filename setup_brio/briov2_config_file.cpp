#include "setup_brio/briov2_config_file.h"

namespace {

using Kind = SetupValueKind;

constexpr Briov2ConfigFile::ControlName kControls[] = {
    // General
    {"eTrans", Kind::Text},
    {"eAvg", Kind::Text},
    {"cbAvgMode", Kind::ListIndex},
    {"eAvgSmartHysterese", Kind::Text},
    {"eEmiss", Kind::Text},
    {"cbAmb_Src", Kind::ListIndex},
    {"eFixAmb", Kind::Text},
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
    {"eEmissAt0V", Kind::Text},
    {"eEmissAt10V", Kind::Text},
    {"eAmbientAt0V", Kind::Text},
    {"eAmbientAt10V", Kind::Text},
    // OUT (yellow)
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
    {"cbBurst1", Kind::ListIndex},
    {"cbBurst2", Kind::ListIndex},
    {"cbBurst3", Kind::ListIndex},
    {"cbBurst4", Kind::ListIndex},
    {"cbBurst5", Kind::ListIndex},
    {"cbBurst6", Kind::ListIndex},
    {"cbBurst7", Kind::ListIndex},
    {"cbBurst8", Kind::ListIndex},
    {"dsePrealarmDiff", Kind::Spin},
    {"dseTSnoalarm", Kind::Spin},
    {"dseTSprealarm", Kind::Spin},
    {"dseTSalarm", Kind::Spin},
    {"dseVoltageForService", Kind::Spin},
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
    // Material table, row by row
    {"cbMaterialTable", Kind::Mark},
    {"dseEmiss0", Kind::Spin},
    {"dseAl0", Kind::Spin},
    {"cbDiff0", Kind::Mark},
    {"dseEmiss1", Kind::Spin},
    {"dseAl1", Kind::Spin},
    {"cbDiff1", Kind::Mark},
    {"dseEmiss2", Kind::Spin},
    {"dseAl2", Kind::Spin},
    {"cbDiff2", Kind::Mark},
    {"dseEmiss3", Kind::Spin},
    {"dseAl3", Kind::Spin},
    {"cbDiff3", Kind::Mark},
    {"dseEmiss4", Kind::Spin},
    {"dseAl4", Kind::Spin},
    {"cbDiff4", Kind::Mark},
    {"dseEmiss5", Kind::Spin},
    {"dseAl5", Kind::Spin},
    {"cbDiff5", Kind::Mark},
    {"dseEmiss6", Kind::Spin},
    {"dseAl6", Kind::Spin},
    {"cbDiff6", Kind::Mark},
    {"dseEmiss7", Kind::Spin},
    {"dseAl7", Kind::Spin},
    {"cbDiff7", Kind::Mark},
    {"dseEmiss8", Kind::Spin},
    {"dseAl8", Kind::Spin},
    {"cbDiff8", Kind::Mark},
    {"dseEmiss9", Kind::Spin},
    {"dseAl9", Kind::Spin},
    {"cbDiff9", Kind::Mark},
    {"rgMatTabPower", Kind::ListIndex},
    // Calibration
    {"eGain", Kind::Text},
    {"eOffs", Kind::Text},
};

}  // namespace

std::span<const Briov2ConfigFile::ControlName> Briov2ConfigFile::Controls() { return kControls; }

BrioControlRegistry Briov2ConfigFile::ValueRegistry(SetupValues& values) {
  return BrioControlRegistry::OfValues(values, kControls);
}

BrioConfigFileProfile Briov2ConfigFile::Profile(std::function<void()> postLoad) {
  BrioConfigFileProfile p;
  p.ModelLine = QStringLiteral("_Device_Model=Briov2/Sela");
  p.AcceptedModelLines = {QStringLiteral("_Device_Model=Briov2"), p.ModelLine};
  p.KindsRead = {SetupValueKind::Mark, SetupValueKind::ListIndex, SetupValueKind::Spin, SetupValueKind::Text};
  p.KeysAppliedLast = {QStringLiteral("cbInMode")};
  p.PostLoad = std::move(postLoad);
  return p;
}

QString Briov2ConfigFile::DefaultFileName(const BrioCalibrationImage& calibration) {
  const std::uint32_t serial = (static_cast<std::uint32_t>(calibration.Data[2]) << 16) |
                               (static_cast<std::uint32_t>(calibration.Data[3]) << 8) | calibration.Data[4];
  return QStringLiteral("Briov2_") + QString::number(serial) + QStringLiteral(".cfg");
}

QStringList Briov2ConfigFile::NameFilters() { return {QStringLiteral("All (*.*)"), SelectedNameFilter()}; }

QString Briov2ConfigFile::SelectedNameFilter() {
  return QStringLiteral("Briov2 Configuration (Briov2_*.cfg)");
}

QStringList Briov2ConfigFile::LoadNameFilters() {
  return {QStringLiteral("All (*.*)"), LoadSelectedNameFilter()};
}

QString Briov2ConfigFile::LoadSelectedNameFilter() {
  return QStringLiteral("BrioV2 Configuration (Briov2_*.cfg)");
}

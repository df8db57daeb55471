/*
 * Lists the first-generation dialog's controls with their value kinds, and passes that list, the
 * model line and the "Brio_" file-name prefix to the shared config-file helpers. kControls is
 * built once at compile time. Controls and ValueRegistry expose it, Profile sets how a loaded file
 * is matched and read, and the name functions feed the file dialogs. Every function is static, and
 * the constant table is the only state they share.
 */
#include "setup_brio/brio_first_gen_config_file.h"

#include "setup_brio/brio_second_gen_config_file.h"

namespace {

using Kind = SetupValueKind;

// Up to post processing and calibration.
constexpr auto kOwnControls = std::to_array<BrioControlName>({
    {"eTrans", Kind::Text},
    {"eAvg", Kind::Text},
    {"cbSmartAvg", Kind::Mark},
    {"cbEmissSrc", Kind::ListIndex},
    {"eEmiss", Kind::Text},
    {"cbAmbSrc", Kind::ListIndex},
    {"eFixAmb", Kind::Text},
    {"cbAlarmSource", Kind::ListIndex},
    {"cbAlarmMode", Kind::ListIndex},
    {"eAlarm2", Kind::Text},
    {"eAlarmMVmin", Kind::Text},
    {"eAlarmMVmax", Kind::Text},
    {"eFsTmin", Kind::Text},
    {"eFsTmax", Kind::Text},
    {"eFsmVmin", Kind::Text},
    {"eFsmVmax", Kind::Text},
    {"cbFsAmb", Kind::ListIndex},
    {"cbFsTarget", Kind::ListIndex},
    {"cbBurst1", Kind::ListIndex},
    {"cbBurst2", Kind::ListIndex},
    {"cbBurst3", Kind::ListIndex},
    {"cbBurst4", Kind::ListIndex},
    {"cbBurst5", Kind::ListIndex},
    {"eTmin5", Kind::Text},
    {"eTmax5", Kind::Text},
    {"eMVmin5", Kind::Text},
    {"eMVmax5", Kind::Text},
    {"eTmin", Kind::Text},
    {"eTmax", Kind::Text},
    {"eMVmin", Kind::Text},
    {"eMVmax", Kind::Text},
    {"cbFailsafe", Kind::Mark},
    {"cbOutMode", Kind::ListIndex},
    {"eEmiss1", Kind::Text},
    {"eLo1", Kind::Text},
    {"eHi1", Kind::Text},
    {"cbOut1", Kind::ListIndex},
    {"eEmiss2", Kind::Text},
    {"eLo2", Kind::Text},
    {"eHi2", Kind::Text},
    {"cbOut2", Kind::ListIndex},
    {"eEmiss3", Kind::Text},
    {"eLo3", Kind::Text},
    {"eHi3", Kind::Text},
    {"cbOut3", Kind::ListIndex},
    {"eEmiss4", Kind::Text},
    {"eLo4", Kind::Text},
    {"eHi4", Kind::Text},
    {"cbOut4", Kind::ListIndex},
    {"eEmiss5", Kind::Text},
    {"eLo5", Kind::Text},
    {"eHi5", Kind::Text},
    {"cbOut5", Kind::ListIndex},
    {"eEmiss6", Kind::Text},
    {"eLo6", Kind::Text},
    {"eHi6", Kind::Text},
    {"cbOut6", Kind::ListIndex},
    {"eEmiss7", Kind::Text},
    {"eLo7", Kind::Text},
    {"eHi7", Kind::Text},
    {"cbOut7", Kind::ListIndex},
    {"eEmiss8", Kind::Text},
    {"eLo8", Kind::Text},
    {"eHi8", Kind::Text},
    {"cbOut8", Kind::ListIndex},
    {"cbLEDsource", Kind::ListIndex},
    {"cbLEDmode", Kind::ListIndex},
    {"eAlarm1", Kind::Text},
    {"cbAlarm", Kind::Mark},
});

// The form's own controls come first, then the shared hold and calibration sections. The table is
// constexpr with static storage, so spans over it stay valid for the whole run.
constexpr auto kControls =
    brio_config_sections::Join(kOwnControls, brio_config_sections::kHold, brio_config_sections::kCalibration);

}  // namespace

// Returns a read-only view of the static table, so no copy is made.
std::span<const BrioFirstGenConfigFile::ControlName> BrioFirstGenConfigFile::Controls() { return kControls; }

BrioControlRegistry BrioFirstGenConfigFile::ValueRegistry(SetupValues& values) {
  // Uses the same table as Controls, so the registry and the file name the same controls in the
  // same order.
  return BrioControlRegistry::OfValues(values, kControls);
}

BrioConfigFileProfile BrioFirstGenConfigFile::Profile(std::function<void()> postLoad) {
  // The kinds are passed in the order check boxes, lists, edits. postLoad is taken by value and
  // moved on, so the empty default passes through as an empty function.
  return BrioConfigFileProfile::ForModel(
      QStringLiteral("_Device_Model=Brio"),
      {SetupValueKind::Mark, SetupValueKind::ListIndex, SetupValueKind::Text}, std::move(postLoad));
}

QString BrioFirstGenConfigFile::DefaultFileName(const BrioCalibrationImage& calibration) {
  // Only the prefix is specific to this generation; the rest of the name comes from the shared
  // builder.
  return BrioConfigFile::DefaultFileName(QStringLiteral("Brio_"), calibration);
}

QStringList BrioFirstGenConfigFile::NameFilters() {
  // The selected filter is passed in, so the list and SelectedNameFilter cannot drift apart.
  return BrioConfigFile::NameFilters(SelectedNameFilter());
}

QString BrioFirstGenConfigFile::SelectedNameFilter() {
  // The pattern in this text must stay equal to LoadPattern's, so that the files the dialog offers
  // are the ones a load finds.
  return QStringLiteral("Brio Configuration (Brio_*.cfg)");
}

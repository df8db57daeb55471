// The Kora configuration file: the bytes it writes for a fixed set of
// values (under either decimal separator), the model line it accepts, the
// IN mode applied last, the file names.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <vector>

#include "brio_first_gen_fixture.h"
#include "brio_setup_test_support.h"
#include "setup_brio/brio_config_file.h"
#include "setup_brio/kora_config_file.h"

using brio_test::SeparatorGuard;

namespace {

using Status = BrioConfigFile::Status;

// The body of a saved file, in the form's control order; "eHTime" is empty
// and left out.
const QList<QByteArray> kKoraGoldenBody = {"eTrans=1.000",
                                           "eAvg=0.300",
                                           "cbAvgMode=1",
                                           "eAvgSmartHysterese=2.0",
                                           "eEmiss=0.950",
                                           "cbAmb_Src=0",
                                           "eFixAmb=23.0",
                                           "cbMAmode=0",
                                           "eTmin=0.0",
                                           "eTmax=350.0",
                                           "eMAmin=4.0",
                                           "eMAmax=20.0",
                                           "cbFailsafe=1",
                                           "cbAmbFailSafe=0",
                                           "eAmbFsTmin=0.0",
                                           "eAmbFsTmax=80.0",
                                           "eAmbFsmAmin=4.0",
                                           "eAmbFsmAmax=20.0",
                                           "cbTargetFailSafe=1",
                                           "eTargetFsTmin=0.0",
                                           "eTargetFsTmax=1000",
                                           "eTargetFsmAmin=3.6",
                                           "eTargetFsmAmax=21.0",
                                           "cbOutAlarmSource=2",
                                           "cbOutAlarmMode=1",
                                           "eOutAlarmTempTarget=100.0",
                                           "eOutAlarmTempHead=80.0",
                                           "cbAL3DiffMode=0",
                                           "eAlarmMAmin=4.0",
                                           "eAlarmMAmax=20.0",
                                           "CheckBox1=0",
                                           "cbInMode=4",
                                           "cbInAlarmSource=0",
                                           "cbInAlarmMode=0",
                                           "eInAlarmTempTarget=50.0",
                                           "eInAlarmTempHead=60.0",
                                           "cbAL2DiffMode=1",
                                           "cbIndicationAtAlarm=0",
                                           "eMVin_Percent_Tmin=0.0",
                                           "eMVin_Percent_Tmax=100.0",
                                           "cbOutMode=1",
                                           "cbBurst1=1",
                                           "cbBurst2=2",
                                           "cbBurst3=6",
                                           "cbBurst4=0",
                                           "cbBurst5=0",
                                           "cbBurst6=0",
                                           "cbBurst7=0",
                                           "cbBurst8=0",
                                           "cbBlueLEDMode=3",
                                           "cbBlueLEDalarmSource=0",
                                           "cbBlueLEDalarmMode=-1",
                                           "eBlueLEDalarmTempTarget=100.0",
                                           "eBlueLEDalarmTempHead=70.0",
                                           "cbAL1DiffMode=0",
                                           "cbSightingMode=1",
                                           "eAimingHysterese=2.0",
                                           "eAimingresetTime=10.0",
                                           "eLED_Percent_Tmin=0.0",
                                           "eLED_Percent_Tmax=100.0",
                                           "cbHoldMode=3",
                                           "eHSchwelle=200.0",
                                           "eHHysterese=10.0",
                                           "eGain=1.000",
                                           "eOffs=-0.5"

};

// Appends the "[END]" line to the body and wraps it with a model line, which defaults to the Kora
// one so a test can pass any other model in its place.
QByteArray KoraFile(const QList<QByteArray>& body, const QByteArray& model = "_Device_Model=Kora") {
  return brio_test::ConfigFileText(body + QList<QByteArray>{"[END]"}, model);
}

// The registry is bound to a local SetupValues that is thrown away, so only the returned status
// and entries can be checked.
BrioConfigFile::Content ParseKora(const QByteArray& bytes) {
  SetupValues values;
  const BrioControlRegistry registry = KoraConfigFile::ValueRegistry(values);
  return BrioConfigFile::Parse(bytes, KoraConfigFile::Profile(), registry);
}

// The golden body's values, by each control's kind.
SetupValues GoldenValues() {
  SetupValues values;
  const BrioControlRegistry registry = KoraConfigFile::ValueRegistry(values);
  // Each golden line is split at its first '=', so "eOffs=-0.5" gives the name "eOffs" and the
  // value "-0.5".
  for (const QByteArray& line : kKoraGoldenBody) {
    const QString name = QString::fromLatin1(line.left(line.indexOf('=')));
    const QString value = QString::fromLatin1(line.mid(line.indexOf('=') + 1));
    const BrioControlRegistry::Control* c = registry.Find(name);
    // A golden name that the registry does not know fails here and is skipped, so the loop goes on
    // through the rest of the body.
    EXPECT_NE(c, nullptr) << line.constData();
    if (c == nullptr) continue;
    switch (c->Kind) {
      case SetupValueKind::Mark:
        // A mark counts as set only for the exact text "1"; any other value clears it.
        values.SetMark(name, value == QStringLiteral("1"));
        break;
      case SetupValueKind::ListIndex:
        // A list index keeps its sign, so "cbBlueLEDalarmMode=-1" stores index -1.
        values.SetIndex(name, value.toInt());
        break;
      default:
        values.SetText(name, value);
        break;
    }
  }
  // The golden body leaves out "eHTime", so it is set here to an empty text, which Compose must
  // then leave out of the file.
  values.SetText(QStringLiteral("eHTime"), QString());
  return values;
}

// The 65 golden lines plus "eHTime" make the 66 controls. Names are compared upper-cased, so two
// controls whose names differ only in case count as duplicates. Every name that starts with 'e'
// must be a text control.
TEST(KoraConfigFileTest, ControlsCoverTheFormOnce) {
  const auto controls = KoraConfigFile::Controls();
  EXPECT_EQ(controls.size(), 66u);
  QSet<QString> names;
  for (const KoraConfigFile::ControlName& c : controls) {
    const QString name = QString::fromLatin1(c.Name);
    EXPECT_FALSE(names.contains(name.toUpper())) << c.Name;
    names.insert(name.toUpper());
    if (name.startsWith(QLatin1Char('e'))) {
      EXPECT_EQ(c.Kind, SetupValueKind::Text) << c.Name;
    }
  }
}

// The whole file for a fixed set of values: the header with the range pair
// in the program's decimal separator, every control in the form's order.
TEST(KoraConfigFileTest, GoldenBytesUnderEitherSeparator) {
  // The guard sets the program's decimal separator for one pass, so the same values are composed
  // once under '.' and once under ','.
  for (const char separator : {'.', ','}) {
    SeparatorGuard guard{QLatin1Char(separator)};
    SetupValues values = GoldenValues();
    const BrioControlRegistry registry = KoraConfigFile::ValueRegistry(values);
    QByteArray expected =
        brio_test::ConfigFileText(kKoraGoldenBody + QList<QByteArray>{"[END]"}, "_Device_Model=Kora");
    // Only the header's range pair, written with two decimals, follows the separator; the body
    // lines are expected byte for byte the same under both.
    if (separator == ',') {
      expected.replace("_Tmin=-30.00", "_Tmin=-30,00");
      expected.replace("_Tmax=1000.00", "_Tmax=1000,00");
    }
    // The range -30 .. 1000 becomes the header pair "-30.00" / "1000.00" that the replacements
    // above target.
    EXPECT_EQ(BrioConfigFile::Compose(KoraConfigFile::Profile(), registry, -30.0f, 1000.0f), expected)
        << "separator " << separator;

    // Written and read back, every value returns.
    const QTemporaryDir dir;
    // The serial number passed to DefaultFileName only names a file inside the temporary
    // directory.
    const QString path = dir.filePath(KoraConfigFile::DefaultFileName(1));
    ASSERT_TRUE(BrioConfigFile::Save(path, KoraConfigFile::Profile(), registry, -30.0f, 1000.0f).ok);
    SetupValues loaded;
    // The callback given to Profile counts its runs; exactly one run is expected for the whole
    // load, not one per entry.
    int postLoads = 0;
    const BrioConfigFile::LoadResult r = BrioConfigFile::Load(
        path, KoraConfigFile::Profile([&] { ++postLoads; }), KoraConfigFile::ValueRegistry(loaded));
    ASSERT_EQ(r.status, Status::Loaded);
    EXPECT_EQ(postLoads, 1);
    // The range pair is read back from the header as optional values, so both must be present
    // before they are compared.
    ASSERT_TRUE(r.RangeLow && r.RangeHigh);
    EXPECT_FLOAT_EQ(*r.RangeLow, -30.0f);
    EXPECT_FLOAT_EQ(*r.RangeHigh, 1000.0f);
    // A value written and read back must compare equal; "eHTime" must stay absent because its
    // empty value was never written.
    for (const KoraConfigFile::ControlName& c : KoraConfigFile::Controls()) {
      const QString name = QString::fromLatin1(c.Name);
      if (name == QStringLiteral("eHTime")) {
        EXPECT_FALSE(loaded.Has(name));
      } else {
        EXPECT_EQ(loaded.Get(name), values.Get(name)) << c.Name;
      }
    }
  }
}

TEST(KoraConfigFileTest, OnlyTheKoraModelLineIsAccepted) {
  // Three known controls, one of each kind (list index, text, mark), give three entries when the
  // model line is accepted.
  const QList<QByteArray> body = {"cbOutMode=1", "eGain=1.000", "cbAL2DiffMode=1"};
  const BrioConfigFile::Content kora = ParseKora(KoraFile(body));
  ASSERT_EQ(kora.status, Status::Loaded);
  EXPECT_EQ(kora.Entries.size(), 3u);
  // The model line must match exactly: a lowercase name, a trailing space or any other model's
  // line is refused.
  for (const QByteArray& model : {QByteArray("_Device_Model=Briov2"), QByteArray("_Device_Model=Briov2/Sela"),
                                  QByteArray("_Device_Model=kora"), QByteArray("_Device_Model=Kora "),
                                  QByteArray("_Device_Model=Brio")}) {
    const BrioConfigFile::Content c = ParseKora(KoraFile(body, model));
    EXPECT_EQ(c.status, Status::NotValid) << model.constData();
    // A refused file yields no entries at all, so nothing of it is applied.
    EXPECT_TRUE(c.Entries.empty());
  }
}

TEST(KoraConfigFileTest, InModeIsAppliedAfterEverythingElse) {
  // "cbInMode" appears twice, the second time as "CBINMODE", and "eMVmin" is not a Kora control.
  const BrioConfigFile::Content c = ParseKora(KoraFile(
      {"cbInMode=5", "cbMAmode=1", "eTrans=0.9", "CBINMODE=6", "cbIndicationAtAlarm=1", "eMVmin=3"}));
  ASSERT_EQ(c.status, Status::Loaded);
  std::vector<QString> names;
  for (const BrioConfigFileEntry& e : c.Entries) names.push_back(e.Name);
  // The unknown "eMVmin" is dropped. Only one cbInMode entry is kept, and it moves to the end
  // because it is listed in KeysAppliedLast, while the other names keep the file's order.
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("cbMAmode"), QStringLiteral("eTrans"),
                                         QStringLiteral("cbIndicationAtAlarm"), QStringLiteral("cbInMode")}));
  // The later duplicate wins: the kept entry holds index 6, not 5.
  EXPECT_EQ(c.Entries.back().Value, SetupValue::OfIndex(6));
}

TEST(KoraConfigFileTest, NamesAndFilters) {
  // 0x12D687 is 1234567, so the serial number is written in decimal after the "Duna2Wv2_" prefix.
  EXPECT_EQ(KoraConfigFile::DefaultFileName(0x12D687), QStringLiteral("Duna2Wv2_1234567.cfg"));
  EXPECT_EQ(
      KoraConfigFile::NameFilters(),
      (QStringList{QStringLiteral("All (*.*)"), QStringLiteral("Duna2Wv2 Configuration (Duna2Wv2_*.cfg)")}));
  EXPECT_EQ(KoraConfigFile::SelectedNameFilter(), QStringLiteral("Duna2Wv2 Configuration (Duna2Wv2_*.cfg)"));
  EXPECT_EQ(KoraConfigFile::LoadPattern(), QStringLiteral("Duna2Wv2_*.cfg"));
  const BrioConfigFileProfile p = KoraConfigFile::Profile();
  // This is the only model line Parse accepts for a Kora file.
  EXPECT_EQ(p.ModelLine, QStringLiteral("_Device_Model=Kora"));
  // Only cbInMode is held back to be applied last.
  EXPECT_EQ(p.KeysAppliedLast, QStringList{QStringLiteral("cbInMode")});
}

}  // namespace

/*
 * Checks the first-generation configuration file writer and reader against fixed expectations.
 * Compose on the seeded values must reproduce a golden text byte for byte, in both units and with
 * both decimal separators, and a parsed golden file must compose back to the same bytes. A table
 * drives the reader through header, body and value edge cases. Load is checked for the order in
 * which entries are applied, the change callbacks and the exit hook. Save is checked for both
 * writing and failure reports. SeparatorGuard fixes the locale's decimal separator for the scope
 * it lives in.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <vector>

#include "brio_first_gen_fixture.h"
#include "brio_setup_test_support.h"
#include "setup_brio/brio_config_file.h"
#include "setup_brio/brio_first_gen_config_file.h"

using brio_test::Calibration;
using brio_test::ConfigFileText;
using brio_test::DefaultConfig;
using brio_test::SeparatorGuard;

namespace {

// The seeded device's controls after the dialog showed them: the decoded
// first default image (W = 3000, S = 50), the boxes the dialog sets when it
// is shown, the material-table lists at their first item.
SetupValues SeededForm(bool fahrenheit) {
  // ParamsToControls fills v from the default configuration and calibration images. The marks and
  // list indices set afterwards are the values the dialog itself sets when shown, so the composed
  // file carries the cbFailsafe=0, cbAlarm=0 and cbOut1..8=0 lines of the golden table.
  SetupValues v;
  BrioFirstGenCodec::ParamsToControls(DefaultConfig(), Calibration(), fahrenheit, v);
  v.SetMark(QStringLiteral("cbFailsafe"), false);
  v.SetMark(QStringLiteral("cbAlarm"), false);
  // The names are built as cbOut1 through cbOut8, which matches the eight cbOut lines in kGolden.
  for (int i = 1; i <= 8; ++i) v.SetIndex(QStringLiteral("cbOut%1").arg(i), 0);
  return v;
}

// The file of the seeded device with the range -30..1000, '.' as separator:
// one line each in degrees Celsius and Fahrenheit.
struct GoldenLine {
  // Used in both units whenever the entry's fahrenheit text is null.
  const char* celsius;
  // Set only for lines whose value is a temperature. A temperature converts as ×1.8+32 (23.0 →
  // 73.4, 2000 → 3632), but eHHysterese is a difference and is only scaled (3.0 → 5.4). The
  // _Tmin/_Tmax header lines stay in degrees Celsius in both files.
  const char* fahrenheit;
};
// Each entry becomes one CRLF-terminated line, so these 58 entries give the 58 line ends counted
// in SeededDeviceWritesTheGoldenBytes. The 51 lines between [BEGIN] and [END] are the "51 lines"
// counted in FirstGenerationProfile.
const GoldenLine kGolden[] = {
    {"ThermaSentinel-CONFIGURATION-FILE V2", nullptr},
    {"------------------------------------", nullptr},
    {"_Device_Model=Brio", nullptr},
    {"_Tmin=-30.00\xB0"
     "C",
     nullptr},
    {"_Tmax=1000.00\xB0"
     "C",
     nullptr},
    {"[BEGIN]", nullptr},
    {"eTrans=1.000", nullptr},
    {"eAvg=0.09", nullptr},
    {"cbSmartAvg=1", nullptr},
    {"cbEmissSrc=0", nullptr},
    {"eEmiss=0.950", nullptr},
    {"cbAmbSrc=0", nullptr},
    {"eFixAmb=23.0", "eFixAmb=73.4"},
    {"cbAlarmSource=0", nullptr},
    {"cbAlarmMode=1", nullptr},
    {"eAlarm2=30.0", "eAlarm2=86.0"},
    {"eAlarmMVmin=5347", nullptr},
    {"eAlarmMVmax=11870", nullptr},
    {"eFsTmin=-100.0", "eFsTmin=-148.0"},
    {"eFsTmax=2000", "eFsTmax=3632"},
    {"eFsmVmin=5347", nullptr},
    {"eFsmVmax=11870", nullptr},
    {"cbFsAmb=0", nullptr},
    {"cbFsTarget=0", nullptr},
    {"cbBurst1=1", nullptr},
    {"cbBurst2=2", nullptr},
    {"cbBurst3=0", nullptr},
    {"cbBurst4=0", nullptr},
    {"cbBurst5=0", nullptr},
    {"eTmin5=0.0", nullptr},
    {"eTmax5=-34.5", nullptr},
    {"eMVmin5=5489", nullptr},
    {"eMVmax5=5000", nullptr},
    {"eTmin=0.0", "eTmin=32.0"},
    {"eTmax=350.0", "eTmax=662.0"},
    {"eMVmin=5489", nullptr},
    {"eMVmax=10452", nullptr},
    {"cbFailsafe=0", nullptr},
    {"cbOutMode=0", nullptr},
    {"cbOut1=0", nullptr},
    {"cbOut2=0", nullptr},
    {"cbOut3=0", nullptr},
    {"cbOut4=0", nullptr},
    {"cbOut5=0", nullptr},
    {"cbOut6=0", nullptr},
    {"cbOut7=0", nullptr},
    {"cbOut8=0", nullptr},
    {"cbLEDsource=0", nullptr},
    {"cbLEDmode=0", nullptr},
    {"eAlarm1=30.0", "eAlarm1=86.0"},
    {"cbAlarm=0", nullptr},
    {"cbHoldMode=0", nullptr},
    {"eHTime=1.0", nullptr},
    {"eHSchwelle=30.0", "eHSchwelle=86.0"},
    {"eHHysterese=3.0", "eHHysterese=5.4"},
    {"eGain=1.000", nullptr},
    {"eOffs=0.0", nullptr},
    {"[END]", nullptr},
};

// Builds the expected file for one unit and one separator.
QByteArray Golden(bool fahrenheit, char separator) {
  QByteArray out;
  for (const GoldenLine& l : kGolden) {
    QByteArray line = fahrenheit && l.fahrenheit ? l.fahrenheit : l.celsius;
    // Every '.' in the table is a decimal point, so a plain replace is enough: with ',' the line
    // "eEmiss=0.950" becomes "eEmiss=0,950".
    if (separator != '.') line.replace('.', separator);
    out += line + "\r\n";
  }
  return out;
}

// ValueRegistry takes a non-const SetupValues and binds the registry to it, so a copy is made to
// keep the caller's values const. The copy must outlive the Compose call that reads through the
// registry. The default range matches the golden _Tmin/_Tmax lines.
QByteArray Compose(const SetupValues& values, float low = -30.0f, float high = 1000.0f) {
  SetupValues copy = values;
  const BrioControlRegistry registry = BrioFirstGenConfigFile::ValueRegistry(copy);
  return BrioConfigFile::Compose(BrioFirstGenConfigFile::Profile(), registry, low, high);
}

// All four combinations of unit and separator are checked against their own golden text.
TEST(BrioConfigFileTest, SeededDeviceWritesTheGoldenBytes) {
  for (const bool fahrenheit : {false, true}) {
    for (const char separator : {'.', ','}) {
      // The guard is scoped to one iteration, so each separator applies only to its own Compose
      // call.
      SeparatorGuard guard{QLatin1Char(separator)};
      const QByteArray bytes = Compose(SeededForm(fahrenheit));
      EXPECT_EQ(bytes, Golden(fahrenheit, separator)) << (fahrenheit ? "F " : "C ") << separator;
      EXPECT_EQ(bytes.count("\r\n"), 58);
    }
  }
}

// Parses each golden variant into fresh values and applies every entry, then composes with the
// parsed range. A lossless reader and writer must give the identical bytes back.
TEST(BrioConfigFileTest, LoadedFileSavesAgainByteForByte) {
  for (const bool fahrenheit : {false, true}) {
    for (const char separator : {'.', ','}) {
      SeparatorGuard guard{QLatin1Char(separator)};
      const QByteArray golden = Golden(fahrenheit, separator);
      SetupValues loaded;
      const BrioControlRegistry registry = BrioFirstGenConfigFile::ValueRegistry(loaded);
      const BrioConfigFile::Content content =
          BrioConfigFile::Parse(golden, BrioFirstGenConfigFile::Profile(), registry);
      ASSERT_EQ(content.status, BrioConfigFile::Status::Loaded);
      // Apply returns false for a name the registry does not know, so this also checks that every
      // body line of the golden file is a registered control.
      for (const BrioConfigFileEntry& e : content.Entries) ASSERT_TRUE(registry.Apply(e.Name, e.Value));
      ASSERT_TRUE(content.RangeLow && content.RangeHigh);
      EXPECT_FLOAT_EQ(*content.RangeLow, -30.0f);
      EXPECT_FLOAT_EQ(*content.RangeHigh, 1000.0f);
      EXPECT_EQ(BrioConfigFile::Compose(BrioFirstGenConfigFile::Profile(), registry, *content.RangeLow,
                                        *content.RangeHigh),
                golden);
    }
  }
}

// The file of a header and `body`, lines ending in `eol`.
QByteArray FirstGenFile(const QList<QByteArray>& body, const QByteArray& eol = "\r\n",
                        const QByteArray& model = "_Device_Model=Brio") {
  // The header carries the -30.00 range used as the expected RangeLow in most reader cases.
  return ConfigFileText(body, model, eol);
}

// Reader rules shown by the cases below. Magic and model are compared exactly, including letter
// case and trailing blanks. A missing [BEGIN] gives NoBody. A missing [END] still loads, and lines
// after [END] are ignored. Control names match regardless of case. A check box is true for a
// nonzero number and false otherwise. A list value rounds to the nearest integer with halves to
// even (2.5 → 2), accepts either separator and saturates at INT_MAX. Edit text is kept verbatim,
// cut to 255 characters.
TEST(BrioConfigFileTest, ReaderCases) {
  using Status = BrioConfigFile::Status;
  using Entries = std::vector<BrioConfigFileEntry>;
  // Each helper builds the single entry that one case expects for cbSmartAvg, cbOutMode or eTrans.
  const auto mark = [](bool m) { return Entries{{QStringLiteral("cbSmartAvg"), SetupValue::OfMark(m)}}; };
  const auto index = [](int i) { return Entries{{QStringLiteral("cbOutMode"), SetupValue::OfIndex(i)}}; };
  const auto text = [](const QString& t) {
    return Entries{{QStringLiteral("eTrans"), SetupValue::OfText(t)}};
  };
  struct Case {
    const char* what;
    QByteArray file;
    Status status;
    Entries entries;
    // Left as nullopt for the rejected files and for a range that does not parse or does not fit a
    // float.
    std::optional<float> low = std::nullopt;
  };
  // 300 characters, longer than the 255 the reader keeps.
  const QByteArray longValue(300, 'x');
  const Case cases[] = {
      {"magic with a trailing blank",
       QByteArray(FirstGenFile({"cbSmartAvg=1", "[END]"})).replace("V2\r\n", "V2 \r\n"),
       Status::NotValid,
       {}},
      {"model in another case",
       FirstGenFile({"cbSmartAvg=1"}, "\r\n", "_Device_Model=BRIO"),
       Status::NotValid,
       {}},
      {"another model",
       FirstGenFile({"cbSmartAvg=1"}, "\r\n", "_Device_Model=Briov2/Sela"),
       Status::NotValid,
       {}},
      {"two lines only", "ThermaSentinel-CONFIGURATION-FILE V2\r\n---\r\n", Status::NotValid, {}},
      {"empty file", "", Status::NotValid, {}},
      {"no [BEGIN]",
       "ThermaSentinel-CONFIGURATION-FILE V2\r\nx\r\n_Device_Model=Brio\r\n_Tmin=5\xB0"
       "C\r\ncbSmartAvg=1\r\n",
       Status::NoBody,
       {}},
      {"no [END]", FirstGenFile({"cbSmartAvg=1"}), Status::Loaded, mark(true), -30.0f},
      {"lines after [END] ignored", FirstGenFile({"[END]", "cbSmartAvg=1"}), Status::Loaded, {}, -30.0f},
      {"line without =", FirstGenFile({"cbSmartAvg", "[END]"}), Status::Loaded, {}, -30.0f},
      {"empty name", FirstGenFile({"=1", "[END]"}), Status::Loaded, {}, -30.0f},
      {"unknown name", FirstGenFile({"lbInPin=1", "[END]"}), Status::Loaded, {}, -30.0f},
      {"name in another case", FirstGenFile({"CBSMARTAVG=1"}), Status::Loaded, mark(true), -30.0f},
      {"check box 10", FirstGenFile({"cbSmartAvg=10"}), Status::Loaded, mark(true), -30.0f},
      {"check box 0", FirstGenFile({"cbSmartAvg=0"}), Status::Loaded, mark(false), -30.0f},
      {"check box yes", FirstGenFile({"cbSmartAvg=yes"}), Status::Loaded, mark(false), -30.0f},
      {"check box empty", FirstGenFile({"cbSmartAvg="}), Status::Loaded, mark(false), -30.0f},
      {"list 2.6", FirstGenFile({"cbOutMode=2.6"}), Status::Loaded, index(3), -30.0f},
      {"list 2,6", FirstGenFile({"cbOutMode=2,6"}), Status::Loaded, index(3), -30.0f},
      {"list 2.5 to even", FirstGenFile({"cbOutMode=2.5"}), Status::Loaded, index(2), -30.0f},
      {"list with blanks", FirstGenFile({"cbOutMode= 2 "}), Status::Loaded, index(2), -30.0f},
      {"list -1", FirstGenFile({"cbOutMode=-1"}), Status::Loaded, index(-1), -30.0f},
      {"list abc", FirstGenFile({"cbOutMode=abc"}), Status::Loaded, {}, -30.0f},
      {"list 1e300", FirstGenFile({"cbOutMode=1e300"}), Status::Loaded, index(INT_MAX), -30.0f},
      {"list -1e300", FirstGenFile({"cbOutMode=-1e300"}), Status::Loaded, index(-1), -30.0f},
      {"edit keeps its blanks", FirstGenFile({"eTrans= 0.5 "}), Status::Loaded, text(QStringLiteral(" 0.5 ")),
       -30.0f},
      {"edit with =", FirstGenFile({"eTrans=a=b"}), Status::Loaded, text(QStringLiteral("a=b")), -30.0f},
      {"value cut to 255", FirstGenFile({"eTrans=" + longValue}), Status::Loaded,
       text(QString(255, QLatin1Char('x'))), -30.0f},
      {"LF endings", FirstGenFile({"cbSmartAvg=1", "[END]"}, "\n"), Status::Loaded, mark(true), -30.0f},
      {"CR endings", FirstGenFile({"cbSmartAvg=1", "[END]"}, "\r"), Status::Loaded, mark(true), -30.0f},
      {"UTF-8 degree sign",
       QByteArray(FirstGenFile({"[END]"})).replace("_Tmin=-30.00\xB0", "_Tmin=25,50\xC2\xB0"),
       Status::Loaded,
       {},
       25.5f},
      {"range not a number",
       QByteArray(FirstGenFile({"[END]"})).replace("_Tmin=-30.00", "_Tmin=abc"),
       Status::Loaded,
       {},
       std::nullopt},
      {"range beyond single precision",
       QByteArray(FirstGenFile({"[END]"})).replace("_Tmin=-30.00", "_Tmin=1e300"),
       Status::Loaded,
       {},
       std::nullopt},
  };
  // Fixed to '.', so the "2,6" and "25,50" cases show that a comma is read regardless of the
  // locale.
  SeparatorGuard guard{QLatin1Char('.')};
  for (const Case& c : cases) {
    SetupValues values;
    const BrioControlRegistry registry = BrioFirstGenConfigFile::ValueRegistry(values);
    const BrioConfigFile::Content content =
        BrioConfigFile::Parse(c.file, BrioFirstGenConfigFile::Profile(), registry);
    EXPECT_EQ(content.status, c.status) << c.what;
    EXPECT_EQ(content.Entries, c.entries) << c.what;
    EXPECT_EQ(content.RangeLow, c.low) << c.what;
    // RangeHigh is only checked when the file is rejected, because the case table does not list an
    // expected high for loaded files.
    if (c.status != Status::Loaded) {
      EXPECT_FALSE(content.RangeHigh) << c.what;
    }
  }
}

// The registry is built by hand so that cbAlarm logs each click callback together with the eTrans
// text at that moment. File order: cbAlarm=1 is a real change and logs with eTrans still empty,
// because eTrans is held back. The second cbAlarm=1 changes nothing and logs nothing. cbAlarm=0
// logs again, and eTrans is applied only after all other entries. The exit hook runs last.
TEST(BrioConfigFileTest, LoadAppliesInFileOrderAndRunsClickActionsOnRealChanges) {
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Brio_1.cfg"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(FirstGenFile({"cbAlarm=1", "eTrans=0.5", "cbAlarm=1", "cbAlarm=0", "cbOutMode=2", "[END]"}));
  }
  SetupValues values;
  // Starts false so that the file's first cbAlarm=1 is a real change.
  values.SetMark(QStringLiteral("cbAlarm"), false);
  std::vector<QString> log;
  BrioControlRegistry registry;
  registry.AddValue(values, QStringLiteral("eTrans"), SetupValueKind::Text);
  BrioControlRegistry::Control alarm;
  alarm.Name = QStringLiteral("cbAlarm");
  alarm.Kind = SetupValueKind::Mark;
  alarm.Get = [&] { return SetupValue::OfMark(values.Mark(QStringLiteral("cbAlarm"))); };
  alarm.Set = [&](const SetupValue& v) { values.Set(QStringLiteral("cbAlarm"), v); };
  alarm.OnMarkChanged = [&] {
    log.push_back(QStringLiteral("click ") + QString::number(values.Mark(QStringLiteral("cbAlarm"))) +
                  QStringLiteral(" trans ") + values.Text(QStringLiteral("eTrans")));
  };
  registry.Add(alarm);
  registry.AddValue(values, QStringLiteral("cbOutMode"), SetupValueKind::ListIndex);

  // The callback given to Profile is the exit hook, which runs once after a successful load, after
  // every entry.
  BrioConfigFileProfile profile =
      BrioFirstGenConfigFile::Profile([&] { log.push_back(QStringLiteral("exit")); });
  profile.KeysAppliedLast = {QStringLiteral("eTrans")};  // held back like a later dialog's IN mode
  const BrioConfigFile::LoadResult r = BrioConfigFile::Load(path, profile, registry);
  EXPECT_EQ(r.status, BrioConfigFile::Status::Loaded);
  EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("click 1 trans "), QStringLiteral("click 0 trans "),
                                       QStringLiteral("exit")}));
  EXPECT_EQ(values.Text(QStringLiteral("eTrans")), QStringLiteral("0.5"));
  EXPECT_EQ(values.Index(QStringLiteral("cbOutMode")), 2);

  // A file of another model changes nothing and runs nothing.
  log.clear();
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Rewrites the same path; Truncate drops the earlier, longer contents.
    f.write(FirstGenFile({"cbAlarm=1", "[END]"}, "\r\n", "_Device_Model=Kora"));
  }
  EXPECT_EQ(BrioConfigFile::Load(path, profile, registry).status, BrioConfigFile::Status::NotValid);
  EXPECT_TRUE(log.empty());
  // cbAlarm ended false after the first load, and this file would set it true if it were applied.
  EXPECT_FALSE(values.Mark(QStringLiteral("cbAlarm")));
  // With no language object, StatusMessage gives the built-in English text.
  EXPECT_EQ(BrioConfigFile::StatusMessage(BrioConfigFile::Status::NotValid, nullptr),
            QStringLiteral("CONFIGURATION FILE NOT VALID !"));
  // A missing file is a read error.
  EXPECT_EQ(BrioConfigFile::Load(dir.filePath(QStringLiteral("none.cfg")), profile, registry).status,
            BrioConfigFile::Status::ReadError);
  EXPECT_EQ(BrioConfigFile::StatusMessage(BrioConfigFile::Status::ReadError, nullptr),
            QStringLiteral("ERROR WHILE READING CONFIGURATION FILE !"));
  EXPECT_TRUE(log.empty());
}

// DefaultFileName builds the name from the calibration image. The saved bytes must equal the
// Celsius golden file. Afterwards the folder holds only that one file.
TEST(BrioConfigFileTest, SaveWritesTheFileOrReportsWhyNot) {
  SeparatorGuard guard{QLatin1Char('.')};
  const QTemporaryDir dir;
  SetupValues values = SeededForm(false);
  const BrioControlRegistry registry = BrioFirstGenConfigFile::ValueRegistry(values);
  const BrioConfigFileProfile profile = BrioFirstGenConfigFile::Profile();
  const QString path = dir.filePath(BrioFirstGenConfigFile::DefaultFileName(Calibration()));
  EXPECT_TRUE(path.endsWith(QStringLiteral("/Brio_123456.cfg")));
  ASSERT_TRUE(BrioConfigFile::Save(path, profile, registry, -30.0f, 1000.0f).ok);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), Golden(false, '.'));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Brio_123456.cfg")});

  // A path whose folder does not exist fails with a non-empty error text.
  const BrioConfigFile::SaveResult missingFolder =
      BrioConfigFile::Save(dir.filePath(QStringLiteral("missing/Brio_1.cfg")), profile, registry, 0, 0);
  EXPECT_FALSE(missingFolder.ok);
  EXPECT_FALSE(missingFolder.error.isEmpty());
  // Saving onto an existing folder's path fails as well.
  EXPECT_FALSE(BrioConfigFile::Save(dir.path(), profile, registry, 0, 0).ok);  // a folder
  EXPECT_FALSE(BrioConfigFile::SaveFailedMessage(nullptr).isEmpty());
}

TEST(BrioConfigFileTest, FirstGenerationProfile) {
  const auto controls = BrioFirstGenConfigFile::Controls();
  // 51 body lines plus 24 edits, giving 75 registered controls.
  EXPECT_EQ(controls.size(), 75u);  // 51 lines and the 24 material-table edits
  EXPECT_EQ(BrioFirstGenConfigFile::NameFilters(),
            (QStringList{QStringLiteral("All (*.*)"), QStringLiteral("Brio Configuration (Brio_*.cfg)")}));
  EXPECT_EQ(BrioFirstGenConfigFile::LoadPattern(), QStringLiteral("Brio_*.cfg"));
  // With Data[2..4] all 0xFF the name's number is 16777215, which is 2^24−1, so the name uses 24
  // bits from those three bytes. Because all three bytes are 0xFF, the result does not depend on
  // their order.
  BrioCalibrationImage cal;
  cal.Data[2] = 0xFF;
  cal.Data[3] = 0xFF;
  cal.Data[4] = 0xFF;
  EXPECT_EQ(BrioFirstGenConfigFile::DefaultFileName(cal), QStringLiteral("Brio_16777215.cfg"));
}

}  // namespace

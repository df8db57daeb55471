/*
 * Tests the Briov2 configuration file layer on top of the shared BrioConfigFile reader and writer.
 * They cover the control list the form defines, the profile's model line, file names and filters,
 * and parsing rules such as model checks, duplicate keys, cbInMode ordering and spin text. They
 * also cover save/load round trips under both decimal separators and the exact bytes written for a
 * device decoded through Briov2Codec. Briov2File and ParseBriov2 build file text and parse it, and
 * Sample and SeededDevice supply the values that get saved.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <vector>

#include "brio_first_gen_fixture.h"
#include "brio_setup_test_support.h"
#include "setup_brio/brio_config_file.h"
#include "setup_brio/briov2_codec.h"
#include "setup_brio/briov2_config_file.h"

using brio_test::SeparatorGuard;

namespace {

using Status = BrioConfigFile::Status;

// Appends the "[END]" terminator after the given body lines and passes the result to the shared
// test helper together with a model line. The model line defaults to the Sela variant, so tests
// can override only the model to probe header checks.
QByteArray Briov2File(const QList<QByteArray>& body, const QByteArray& model = "_Device_Model=Briov2/Sela") {
  return brio_test::ConfigFileText(body + QList<QByteArray>{"[END]"}, model);
}

// Parses through a registry bound to a throwaway SetupValues, so callers check only the returned
// status and Entries and never the values object.
BrioConfigFile::Content ParseBriov2(const QByteArray& bytes) {
  SetupValues values;
  const BrioControlRegistry registry = Briov2ConfigFile::ValueRegistry(values);
  return BrioConfigFile::Parse(bytes, Briov2ConfigFile::Profile(), registry);
}

// The body of the file saved for SeededDevice(), in the form's control order.
const QList<QByteArray> kBriov2GoldenBody = {
    "eTrans=1.000",
    "eAvg=1.500",
    "cbAvgMode=1",
    "eAvgSmartHysterese=2.0",
    "eEmiss=0.875",
    "cbAmb_Src=0",
    "eFixAmb=23.0",
    "cbInMode=7",
    "cbInAlarmSource=2",
    "cbInAlarmMode=1",
    "eInAlarmTempTarget=50.0",
    "eInAlarmTempHead=60.0",
    "cbAL2DiffMode=0",
    "cbIndicationAtAlarm=0",
    "eMVin_Percent_Tmin=0.0",
    "eMVin_Percent_Tmax=100.0",
    "eEmissAt0V=0.100",
    "eEmissAt10V=1.100",
    "eAmbientAt0V=-20.0",
    "eAmbientAt10V=80.0",
    "cbOutMode=0",
    "eTmin=0.0",
    "eTmax=350.0",
    "eMVmin=0",
    "eMVmax=3500",
    "cbFailsafe=0",
    "cbAmbFailSafe=0",
    "eAmbFsTmin=0.0",
    "eAmbFsTmax=80.0",
    "eAmbFsmVmin=0",
    "eAmbFsmVmax=10000",
    "cbTargetFailSafe=0",
    "eTargetFsTmin=0.0",
    "eTargetFsTmax=1000",
    "eTargetFsmVmin=0",
    "eTargetFsmVmax=10000",
    "cbOutAlarmSource=0",
    "cbOutAlarmMode=0",
    "eOutAlarmTempTarget=100.0",
    "eOutAlarmTempHead=80.0",
    "cbAL3DiffMode=0",
    "eAlarmMVmin=0.0",
    "eAlarmMVmax=3.5",
    "cbBurst1=1",
    "cbBurst2=2",
    "cbBurst3=6",
    "cbBurst4=0",
    "cbBurst5=0",
    "cbBurst6=0",
    "cbBurst7=0",
    "cbBurst8=0",
    "dsePrealarmDiff=2.500",
    "dseTSnoalarm=1.000",
    "dseTSprealarm=5.000",
    "dseTSalarm=9.000",
    "dseVoltageForService=12.000",
    "cbBlueLEDMode=1",
    "cbBlueLEDalarmSource=1",
    "cbBlueLEDalarmMode=0",
    "eBlueLEDalarmTempTarget=100.0",
    "eBlueLEDalarmTempHead=70.0",
    "cbAL1DiffMode=1",
    "cbSightingMode=0",
    "eAimingHysterese=2.0",
    "eAimingresetTime=10.0",
    "eLED_Percent_Tmin=0.0",
    "eLED_Percent_Tmax=100.0",
    "cbHoldMode=2",
    "eHTime=0.0",
    "eHSchwelle=200.0",
    "eHHysterese=10.0",
    "cbMaterialTable=1",
    "dseEmiss0=0.950",
    "dseAl0=40.000",
    "cbDiff0=0",
    "dseEmiss1=0.950",
    "dseAl1=45.000",
    "cbDiff1=0",
    "dseEmiss2=0.912",
    "dseAl2=72.500",
    "cbDiff2=0",
    "dseEmiss3=0.950",
    "dseAl3=55.000",
    "cbDiff3=0",
    "dseEmiss4=0.950",
    "dseAl4=60.000",
    "cbDiff4=0",
    "dseEmiss5=0.950",
    "dseAl5=65.000",
    "cbDiff5=0",
    "dseEmiss6=0.950",
    "dseAl6=70.000",
    "cbDiff6=0",
    "dseEmiss7=0.950",
    "dseAl7=75.000",
    "cbDiff7=1",
    "dseEmiss8=0.950",
    "dseAl8=80.000",
    "cbDiff8=0",
    "dseEmiss9=0.950",
    "dseAl9=85.000",
    "cbDiff9=0",
    "rgMatTabPower=0",
    "eGain=1.000",
    "eOffs=0.0",
};

// A value of every control, different from control to control.
SetupValues Sample() {
  // Derives each control's value from its position i in Controls(), so neighbouring controls
  // differ and a swapped key shows up in the round trip. Marks alternate with i. List indices
  // cycle through -1..5, so cbInMode at position 7 gets -1. Spins are multiples of 0.125 starting
  // at -3.0, with at most three decimals, so they survive a three-decimal save exactly. Texts keep
  // their surrounding spaces, e.g. " 3.5 " for i = 3.
  SetupValues v;
  int i = 0;
  // The order comes from Controls(), the same order in which Compose writes the file, so i is a
  // stable position.
  for (const Briov2ConfigFile::ControlName& c : Briov2ConfigFile::Controls()) {
    const QString name = QString::fromLatin1(c.Name);
    switch (c.Kind) {
      case SetupValueKind::Mark:
        v.SetMark(name, i % 2 == 0);
        break;
      case SetupValueKind::ListIndex:
        v.SetIndex(name, i % 7 - 1);
        break;
      case SetupValueKind::Spin:
        v.SetSpin(name, i * 0.125 - 3.0);
        break;
      case SetupValueKind::Text:
        v.SetText(name, QStringLiteral(" %1.5 ").arg(i));
        break;
    }
    ++i;
  }
  return v;
}

// Names must be unique ignoring case, because the loader matches keys case-insensitively (CBINMODE
// is taken as cbInMode below). The kind follows the prefix: dse is Spin, e is Text and rg is
// ListIndex, while cb names are left unchecked.
TEST(Briov2ConfigFileTest, ControlsFollowTheFormAndTheirKinds) {
  const auto controls = Briov2ConfigFile::Controls();
  EXPECT_EQ(controls.size(), 105u);
  QSet<QString> names;
  for (const Briov2ConfigFile::ControlName& c : controls) {
    const QString name = QString::fromLatin1(c.Name);
    EXPECT_FALSE(names.contains(name.toUpper())) << c.Name;
    names.insert(name.toUpper());
    if (name.startsWith(QStringLiteral("dse"))) {
      EXPECT_EQ(c.Kind, SetupValueKind::Spin) << c.Name;
    } else if (name.startsWith(QLatin1Char('e'))) {
      EXPECT_EQ(c.Kind, SetupValueKind::Text) << c.Name;
    } else if (name.startsWith(QStringLiteral("rg"))) {
      EXPECT_EQ(c.Kind, SetupValueKind::ListIndex) << c.Name;
    }
  }
  // Page order: General, IN, OUT, status LED, post processing, material table, calibration.
  const auto indexOf = [&](const char* name) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (QLatin1String(controls[i].Name) == QLatin1String(name)) return static_cast<int>(i);
    }
    return -1;
  };
  // The first and last control of each page in form order, compared pairwise so that each page
  // must follow the one before it.
  const char* const order[] = {"eTrans",
                               "eFixAmb",
                               "cbInMode",
                               "eAmbientAt10V",
                               "cbOutMode",
                               "dseVoltageForService",
                               "cbBlueLEDMode",
                               "eLED_Percent_Tmax",
                               "cbHoldMode",
                               "eHHysterese",
                               "cbMaterialTable",
                               "cbDiff9",
                               "rgMatTabPower",
                               "eGain",
                               "eOffs"};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    EXPECT_LT(indexOf(order[i - 1]), indexOf(order[i])) << order[i - 1] << " before " << order[i];
  }
  // Pins both ends of the list: eTrans opens it and eOffs closes it at index 104.
  EXPECT_EQ(indexOf("eTrans"), 0);
  EXPECT_EQ(indexOf("eOffs"), static_cast<int>(controls.size()) - 1);
}

// The Profile must read all four value kinds and defer only cbInMode.
TEST(Briov2ConfigFileTest, ProfileNamesAndFilters) {
  const BrioConfigFileProfile p = Briov2ConfigFile::Profile();
  EXPECT_EQ(p.ModelLine, QStringLiteral("_Device_Model=Briov2/Sela"));
  EXPECT_TRUE(p.Reads(SetupValueKind::Mark) && p.Reads(SetupValueKind::ListIndex) &&
              p.Reads(SetupValueKind::Spin) && p.Reads(SetupValueKind::Text));
  EXPECT_EQ(p.KeysAppliedLast, QStringList{QStringLiteral("cbInMode")});
  BrioCalibrationImage cal;
  cal.Data[2] = 0x01;
  cal.Data[3] = 0x02;
  cal.Data[4] = 0x03;
  // Calibration bytes 2..4 form a big-endian serial: 0x01, 0x02, 0x03 give 0x010203 = 66051.
  EXPECT_EQ(Briov2ConfigFile::DefaultFileName(cal), QStringLiteral("Briov2_66051.cfg"));
  EXPECT_EQ(
      Briov2ConfigFile::NameFilters(),
      (QStringList{QStringLiteral("All (*.*)"), QStringLiteral("Briov2 Configuration (Briov2_*.cfg)")}));
  EXPECT_EQ(Briov2ConfigFile::SelectedNameFilter(), QStringLiteral("Briov2 Configuration (Briov2_*.cfg)"));
  // The load filters are pinned separately from the save filters; their label spells "BrioV2" with
  // a capital V.
  EXPECT_EQ(
      Briov2ConfigFile::LoadNameFilters(),
      (QStringList{QStringLiteral("All (*.*)"), QStringLiteral("BrioV2 Configuration (Briov2_*.cfg)")}));
  EXPECT_EQ(Briov2ConfigFile::LoadSelectedNameFilter(),
            QStringLiteral("BrioV2 Configuration (Briov2_*.cfg)"));
  EXPECT_EQ(Briov2ConfigFile::LoadPattern(), QStringLiteral("Briov2_*.cfg"));
}

// The separator guard fixes the program's decimal separator to '.' for this test, so the spin
// lines parse the same way on any locale.
TEST(Briov2ConfigFileTest, ModelLines) {
  SeparatorGuard guard{QLatin1Char('.')};
  const QList<QByteArray> body = {"cbOutMode=2", "dseAl3=45.5", "eGain=1.000", "cbDiff3=1"};
  const BrioConfigFile::Content sela = ParseBriov2(Briov2File(body));
  ASSERT_EQ(sela.status, Status::Loaded);
  EXPECT_EQ(sela.Entries.size(), 4u);
  // The plain "Briov2" model line is accepted as well and yields the same entries and range as the
  // Sela line.
  const BrioConfigFile::Content plain = ParseBriov2(Briov2File(body, "_Device_Model=Briov2"));
  EXPECT_EQ(plain.status, Status::Loaded);
  EXPECT_EQ(plain.Entries, sela.Entries);
  EXPECT_EQ(plain.RangeLow, sela.RangeLow);
  // Any other model is rejected, as are a lower-case spelling and a trailing space, so the match
  // is exact. A rejected file yields no entries at all.
  for (const QByteArray& model :
       {QByteArray("_Device_Model=Brio"), QByteArray("_Device_Model=Kora"),
        QByteArray("_Device_Model=briov2"), QByteArray("_Device_Model=Briov2/Sela ")}) {
    const BrioConfigFile::Content c = ParseBriov2(Briov2File(body, model));
    EXPECT_EQ(c.status, Status::NotValid) << model.constData();
    EXPECT_TRUE(c.Entries.empty());
  }
  EXPECT_EQ(BrioConfigFile::StatusMessage(Status::NotValid, nullptr),
            QStringLiteral("CONFIGURATION FILE NOT VALID !"));
}

// cbInMode is listed last in the file's keys. Of its duplicates only one entry remains, carrying
// the later value 4 under the canonical name, while the other keys keep their file order.
TEST(Briov2ConfigFileTest, InModeIsAppliedAfterEverythingElse) {
  const BrioConfigFile::Content c =
      ParseBriov2(Briov2File({"cbInMode=2", "cbOutMode=3", "CBINMODE=4", "eTrans=0.9", "cbMaterialTable=1"}));
  ASSERT_EQ(c.status, Status::Loaded);
  std::vector<QString> names;
  for (const BrioConfigFileEntry& e : c.Entries) names.push_back(e.Name);
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("cbOutMode"), QStringLiteral("eTrans"),
                                         QStringLiteral("cbMaterialTable"), QStringLiteral("cbInMode")}));
  EXPECT_EQ(c.Entries.back().Value, SetupValue::OfIndex(4));  // the last one in the file
}

// A spin value that fails to parse drops only that entry; the file still counts as Loaded. A comma
// is accepted even under the '.' separator, and surrounding spaces are trimmed. Empty text, nan,
// inf, an overflowing exponent and trailing garbage are all refused.
TEST(Briov2ConfigFileTest, SpinValuesThatDoNotParseAreSkipped) {
  SeparatorGuard guard{QLatin1Char('.')};
  struct Case {
    QByteArray value;
    std::optional<double> applied;
  };
  const Case cases[] = {
      {"45.5", 45.5},        {"45,5", 45.5},
      {" -3.250 ", -3.25},   {"abc", std::nullopt},
      {"", std::nullopt},    {"nan", std::nullopt},
      {"inf", std::nullopt}, {"1e999", std::nullopt},
      {"12x", std::nullopt}, {"-1000000000x", std::nullopt},
  };
  for (const Case& c : cases) {
    const BrioConfigFile::Content content = ParseBriov2(Briov2File({"dseAl0=" + c.value}));
    ASSERT_EQ(content.status, Status::Loaded);
    if (c.applied) {
      ASSERT_EQ(content.Entries.size(), 1u) << c.value.constData();
      EXPECT_EQ(content.Entries[0].Value, SetupValue::OfSpin(*c.applied)) << c.value.constData();
    } else {
      EXPECT_TRUE(content.Entries.empty()) << c.value.constData();
    }
  }
}

// The round trip runs under both separators, because spin lines are written with the program's
// separator and must be read back under it.
TEST(Briov2ConfigFileTest, SaveAndLoadRoundTrip) {
  for (const char separator : {'.', ','}) {
    SeparatorGuard guard{QLatin1Char(separator)};
    const QTemporaryDir dir;
    SetupValues saved = Sample();
    // Clearing eHTime's text makes Save omit its line, which the line count and the later Has
    // check both depend on.
    saved.SetText(QStringLiteral("eHTime"), QString());  // an empty edit is left out
    const BrioControlRegistry registry = Briov2ConfigFile::ValueRegistry(saved);
    const QString path = dir.filePath(QStringLiteral("Briov2_1.cfg"));
    ASSERT_TRUE(BrioConfigFile::Save(path, Briov2ConfigFile::Profile(), registry, -30.0f, 1000.0f).ok);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("ThermaSentinel-CONFIGURATION-FILE V2\r\n" + QByteArray(36, '-') +
                                 "\r\n_Device_Model=Briov2/Sela\r\n"));
    // Position 51 in Sample gives 51 * 0.125 - 3.0 = 3.375.
    QByteArray spinLine = "dsePrealarmDiff=3.375\r\n";  // 3 decimals, the program's separator
    if (separator != '.') spinLine.replace('.', separator);
    EXPECT_TRUE(bytes.contains(spinLine)) << bytes.constData();
    EXPECT_FALSE(bytes.contains("eHTime="));
    // The file has six header lines (the first three are checked above), 104 control lines and the
    // [END] line, each ended by CRLF.
    EXPECT_EQ(bytes.count("\r\n"), 6 + 104 + 1);  // header, every control but the empty edit, [END]

    SetupValues loaded;
    int postLoads = 0;
    const BrioControlRegistry target = Briov2ConfigFile::ValueRegistry(loaded);
    // The callback passed to Profile is counted to show that one successful load calls it exactly
    // once.
    const BrioConfigFile::LoadResult r =
        BrioConfigFile::Load(path, Briov2ConfigFile::Profile([&] { ++postLoads; }), target);
    ASSERT_EQ(r.status, Status::Loaded);
    EXPECT_EQ(postLoads, 1);
    ASSERT_TRUE(r.RangeLow && r.RangeHigh);
    EXPECT_FLOAT_EQ(*r.RangeLow, -30.0f);
    EXPECT_FLOAT_EQ(*r.RangeHigh, 1000.0f);
    for (const Briov2ConfigFile::ControlName& c : Briov2ConfigFile::Controls()) {
      const QString name = QString::fromLatin1(c.Name);
      if (name == QStringLiteral("eHTime")) {
        EXPECT_FALSE(loaded.Has(name));
        continue;
      }
      // Text values come back with their spaces and list values with -1, so the loader keeps texts
      // verbatim, unlike spins.
      EXPECT_EQ(loaded.Get(name), saved.Get(name)) << c.Name;
    }
  }
}

// A device as the dialog decodes it: the factory defaults stored, then
// settings of its own on every page (emissivity 0.875, 1.5 s averaging,
// valley hold, the material table on at 0-5 V with rows 2 and 7 changed,
// the IN pin an alarm output on the head temperature, the OUT pin an mV
// output, the status LED an alarm on the actual temperature in difference
// mode, the online-maintenance levels and the service voltage set).
SetupValues SeededDevice() {
  // Builds images from factory defaults for these caps, patches chosen bytes and decodes them
  // back. The result gives each page settings that differ from the defaults, as listed above.
  TBrioSecondGenCaps caps;
  caps.SupportsInputOff = true;
  caps.HasTCKTable = true;
  caps.OutputModeMask = 0x8018;
  caps.RangeLow = -30.0f;
  caps.RangeHigh = 1000.0f;
  Briov2Images images;
  // For these caps the test expects Encode to return false.
  EXPECT_FALSE(Briov2Codec::Encode(Briov2Codec::FactoryDefaults(caps, false), nullptr, caps, false, images));
  // Stores a 16-bit value little-endian, e.g. 875 = 0x036B as 0x6B at offset and then 0x03.
  const auto word = [](std::span<std::uint8_t> data, int offset, int value) {
    data[offset] = static_cast<std::uint8_t>(value & 0xFF);
    data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  auto& c = images.Config.Data;
  auto& e = images.Extended.Data;
  word(c, 0, 875);
  word(c, 4, 60);
  c[38] = static_cast<std::uint8_t>((c[38] & 0x78) | 0x80);
  c[40] = static_cast<std::uint8_t>(c[40] | 0xA0);
  c[78] = static_cast<std::uint8_t>((c[78] & 0x40) | 0x01 | 0x30 | 0x80);
  word(c, 82, (images.Config.WordAt(82) & ~0x27FF) | 0x0001 | 0x0040 | 0x0020 | 0x0010);
  // Material rows sit 6 bytes apart in the Extended image. Row 2 at offset 12 gets 912, which the
  // golden body shows as dseEmiss2=0.912. The word at offset 4 of row 7 set to 1 shows as
  // cbDiff7=1.
  word(e, 6 * 2, 912);
  word(e, 6 * 2 + 2, 1725);
  word(e, 6 * 7 + 4, 1);
  word(e, 60, 25);  // prealarm difference 2.5
  e[62] = 10;       // tristate levels 1.0, 5.0, 9.0
  e[63] = 50;
  e[64] = 90;
  e[66] = 12;  // 12 V for service
  // The lists as the dialog fills them (item 0) before it decodes.
  SetupValues values;
  // Without this, list controls that Decode leaves untouched would have no value and would be
  // missing from the composed file.
  for (const BrioFieldRow& row : Briov2Codec::Table())
    if (row.Kind == SetupValueKind::ListIndex) values.SetIndex(QString::fromLatin1(row.Name), 0);
  Briov2Codec::Decode(images, caps, false, values);
  return values;
}

// The whole file saved for a seeded device, under either decimal
// separator: the header with the range pair, every control in the form's
// order; loaded and saved again it comes out byte for byte the same.
TEST(Briov2ConfigFileTest, GoldenBytesOfASeededDeviceAndTheirReSave) {
  // Both separators must give the same layout, so the comma case rebuilds the expected text line
  // by line instead of keeping a second golden list.
  for (const char separator : {'.', ','}) {
    SeparatorGuard guard{QLatin1Char(separator)};
    SetupValues values = SeededDevice();
    const BrioControlRegistry registry = Briov2ConfigFile::ValueRegistry(values);
    QByteArray expected = Briov2File(kBriov2GoldenBody);
    if (separator == ',') {
      // Every fixed-point number carries the program's separator.
      QByteArray body;
      // Each body line, Text and Spin alike, gets the comma. The range lines in the header are
      // then patched too, because Briov2File({}) writes them with '.'.
      for (QByteArray line : kBriov2GoldenBody) body += line.replace('.', ',') + "\r\n";
      expected = Briov2File({});
      expected.replace("[END]\r\n", body + "[END]\r\n");
      expected.replace("_Tmin=-30.00", "_Tmin=-30,00");
      expected.replace("_Tmax=1000.00", "_Tmax=1000,00");
    }
    const QByteArray composed = BrioConfigFile::Compose(Briov2ConfigFile::Profile(), registry, -30.0f, 1000.0f);
    EXPECT_EQ(composed, expected) << "separator " << separator << "\n" << composed.constData();

    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Briov2_1080004.cfg"));
    ASSERT_TRUE(BrioConfigFile::Save(path, Briov2ConfigFile::Profile(), registry, -30.0f, 1000.0f).ok);
    SetupValues loaded;
    const BrioConfigFile::LoadResult r =
        BrioConfigFile::Load(path, Briov2ConfigFile::Profile(), Briov2ConfigFile::ValueRegistry(loaded));
    ASSERT_EQ(r.status, Status::Loaded);
    ASSERT_TRUE(r.RangeLow && r.RangeHigh);
    // Loading the saved file and composing again must reproduce the first composition byte for
    // byte, range lines included.
    EXPECT_EQ(BrioConfigFile::Compose(Briov2ConfigFile::Profile(), Briov2ConfigFile::ValueRegistry(loaded),
                                      *r.RangeLow, *r.RangeHigh),
              composed)
        << "separator " << separator;
  }
}

// A path inside a directory that does not exist must fail with a non-empty error. A path that is
// itself a directory must also fail; the 0, 0 range plays no part here.
TEST(Briov2ConfigFileTest, FileThatCannotBeWrittenIsReported) {
  const QTemporaryDir dir;
  SetupValues values = Sample();
  const BrioControlRegistry registry = Briov2ConfigFile::ValueRegistry(values);
  const BrioConfigFile::SaveResult missing = BrioConfigFile::Save(
      dir.filePath(QStringLiteral("missing/Briov2_1.cfg")), Briov2ConfigFile::Profile(), registry, 0, 0);
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.error.isEmpty());
  EXPECT_FALSE(BrioConfigFile::Save(dir.path(), Briov2ConfigFile::Profile(), registry, 0, 0).ok);
  EXPECT_EQ(BrioConfigFile::SaveFailedMessage(nullptr),
            QStringLiteral("ERROR WHILE WRITING CONFIGURATION FILE !"));
}

}  // namespace

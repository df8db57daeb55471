/*
 * Tests TConfig, a settings store kept in an INI file, as callers see it through its typed read
 * and write methods. It checks defaults, write-then-read round trips, parsing of odd stored text,
 * how floats are written, the first-run key set, reset, failed writes, batches, in-memory text,
 * the language-file fallback and where GetSettingsFileName puts the file. ConfigTest gives each
 * test a private temporary folder and settings path, and MakeConfig builds a fresh TConfig on it.
 * Reading through a new instance after a write therefore checks what reached the file, not what
 * stayed in memory. Tables of lambdas pair one accessor with its expected value, so a single loop
 * covers every key.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "measurement/config.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"

namespace {

class ConfigTest : public ::testing::Test {
 protected:
  // The path is only named here, not created, so each test starts with no settings file unless it
  // writes one.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("settings.ini"));
  }

  // Truncate makes the file hold exactly the given bytes. An empty array still leaves an existing
  // empty file, which the defaults test treats as a separate case from a missing one.
  void WriteFile(const QByteArray& content) {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
  }

  // Returns an empty array when the file cannot be opened, so here a missing file and an empty
  // file compare alike.
  QByteArray FileContent() const {
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The window rectangle and title set here are the defaults the tests expect back for WindowRect
  // and ApplicationTitle_Title, so any change must be made in the expectations too.
  TConfig MakeConfig() const {
    TConfig c(path_);
    c.SetDefaultWindowRect({100, 100, 1820, 980});
    c.SetDefaultTitle(QStringLiteral("Therma Sentinel 1.2.3.4"));
    return c;
  }

  QTemporaryDir dir_;
  QString path_;
};

// Flattens the four edges into one QVariant so EXPECT_EQ compares them all at once and can print
// them.
QVariant Rect(const TRect& r) { return QVariantList{r.Left, r.Top, r.Right, r.Bottom}; }

QVariant Graph(const TGraphProperties& g) {
  // PenWidth and Color are cast to plain int and qint64 so the QVariant lists compare by value.
  // Name is included, so a comparison also checks that Name comes back as expected.
  return QVariantList{g.ShowDigital, g.ShowDiagram, g.RangeDiagram, int(g.PenWidth), qint64(g.Color), g.Name};
}

// One row of the defaults table: a name for failure messages, the read call under test and the
// value it must give.
struct SingleDefault {
  const char* name;
  std::function<QVariant(const TConfig&)> read;
  QVariant expected;
};

// Shared by the defaults test and the normalise test, so both check the same keys with the same
// expected values.
std::vector<SingleDefault> SingleDefaults() {
  return {
      {"WindowRect", [](const TConfig& c) { return Rect(c.ReadWindowRect()); }, Rect({100, 100, 1820, 980})},
      {"MenuPanel", [](const TConfig& c) { return QVariant(c.ReadMenuPanel()); }, 50},
      {"GlowReadout2", [](const TConfig& c) { return QVariant(c.ReadGlowReadout2()); }, 50},
      {"LanguageFile", [](const TConfig& c) { return QVariant(c.ReadLanguageFile()); },
       QStringLiteral("English.lng")},
      {"TemperatureUnit", [](const TConfig& c) { return QVariant(c.ReadTemperatureUnit()); }, false},
      {"Priority", [](const TConfig& c) { return QVariant(int(c.ReadPriority())); }, 1},
      {"COM", [](const TConfig& c) { return QVariant(c.ReadComPort()); }, 1},
      {"Baudrate", [](const TConfig& c) { return QVariant(c.ReadBaudrate()); }, 4},
      {"DeviceType", [](const TConfig& c) { return QVariant(int(c.ReadDeviceType())); }, 0},
      {"Brio_Serial", [](const TConfig& c) { return QVariant(c.ReadBrioSerial()); }, 4},
      {"Argo_Serial", [](const TConfig& c) { return QVariant(c.ReadArgoSerial()); }, 4},
      {"ArgoScanTimeOut", [](const TConfig& c) { return QVariant(c.ReadArgoScanTimeOut()); }, 10},
      {"RS845Addr", [](const TConfig& c) { return QVariant(int(c.ReadRS845Addr())); }, 0},
      {"Argo1ms", [](const TConfig& c) { return QVariant(c.ReadArgo1ms()); }, false},
      {"Scale", [](const TConfig& c) { return QVariant(c.ReadScale()); }, 1},
      {"MinScale", [](const TConfig& c) { return QVariant(c.ReadMinScale()); }, 0.0f},
      {"MaxScale", [](const TConfig& c) { return QVariant(c.ReadMaxScale()); }, 100.0f},
      {"YRangeMin", [](const TConfig& c) { return QVariant(c.ReadYRangeMin()); }, -50.0f},
      {"YRangeMax", [](const TConfig& c) { return QVariant(c.ReadYRangeMax()); }, 3000.0f},
      {"ArgoBurstStartDelay", [](const TConfig& c) { return QVariant(c.ReadArgoBurstStartDelay()); }, 2.0f},
      {"BrioBurstStartDelay", [](const TConfig& c) { return QVariant(c.ReadBrioBurstStartDelay()); }, 2.0f},
      {"SmoothCycles", [](const TConfig& c) { return QVariant(c.ReadSmoothCycles()); }, 1},
      {"SmartSmoothing", [](const TConfig& c) { return QVariant(c.ReadSmartSmoothing()); }, true},
      {"Resolution", [](const TConfig& c) { return QVariant(c.ReadResolution()); }, 0.001f},
      {"InitialTime", [](const TConfig& c) { return QVariant(c.ReadInitialTime()); }, 10.0f},
      {"MaxData", [](const TConfig& c) { return QVariant(qint64(c.ReadMaxData())); }, qint64(10000000)},
      {"OnMaxData", [](const TConfig& c) { return QVariant(int(c.ReadOnMaxData())); }, 0},
      {"SlopeRaster",
       [](const TConfig& c) {
         // Both fields are cast to int so the list compares equal to the plain integer list {10,
         // 1}.
         const TSlopeRaster r = c.ReadSlopeRaster();
         return QVariant(QVariantList{int(r.T), int(r.O)});
       },
       QVariantList{10, 1}},
      {"AdjustColor", [](const TConfig& c) { return QVariant(c.ReadAdjustColor()); }, 32768},
      {"CommunicationMode", [](const TConfig& c) { return QVariant(int(c.ReadCommunicationMode())); }, 0},
      {"Argo_DeviceSetup_Page", [](const TConfig& c) { return QVariant(int(c.ReadArgoDeviceSetupPage())); },
       1},
      {"Vererodur_DeviceSetup_Page",
       [](const TConfig& c) { return QVariant(int(c.ReadVererodurDeviceSetupPage())); }, 1},
      {"Invisible", [](const TConfig& c) { return QVariant(c.ReadInvisible()); }, false},
      {"DisplayList", [](const TConfig& c) { return QVariant(c.ReadDisplayList()); }, QStringList()},
  };
}

// prefix is the key prefix in the Settings section. show is the default for both ShowDigital and
// ShowDiagram, and color is the default Color. The round-trip test also uses color to detect a
// write that leaked into another channel.
struct ChannelDefault {
  const char* prefix;
  std::function<TGraphProperties(const TConfig&)> read;
  bool show;
  std::uint32_t color;
};

// The order must match the writers list in EveryGroupRoundTrips, because that test pairs the two
// lists by index.
std::vector<ChannelDefault> ChannelDefaults() {
  return {
      {"TObj", [](const TConfig& c) { return c.ReadTObjGraph(); }, true, 16711680},
      {"TInt", [](const TConfig& c) { return c.ReadTIntGraph(); }, false, 32768},
      {"TBox", [](const TConfig& c) { return c.ReadTBoxGraph(); }, false, 65535},
      {"TAct", [](const TConfig& c) { return c.ReadTActGraph(); }, false, 255},
      {"TQuot", [](const TConfig& c) { return c.ReadTQuotGraph(); }, false, 255},
      {"TSingle", [](const TConfig& c) { return c.ReadTSingleGraph(); }, false, 0},
      {"Tau", [](const TConfig& c) { return c.ReadTauGraph(); }, false, 65280},
      {"Eps", [](const TConfig& c) { return c.ReadEpsGraph(); }, false, 255},
      {"mVin", [](const TConfig& c) { return c.ReadmVinGraph(); }, false, 0},
      {"Vcc", [](const TConfig& c) { return c.ReadVccGraph(); }, false, 65280},
      {"Ambient", [](const TConfig& c) { return c.ReadAmbientGraph(); }, false, 65280},
  };
}

// The Options flag bits expected when no value is stored. The Options round trip writes the
// complement of this inside the low 21 bits (0x1FFFFF), so every one of those bits differs from
// its default.
constexpr std::uint32_t kDefaultOptionFlags = (1u << 0) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) |
                                              (1u << 7) | (1u << 12) | (1u << 13) | (1u << 17) | (1u << 18) |
                                              (1u << 19);

// The first pass runs with no file and the second with an empty file. The expectations are the
// same for both passes.
TEST_F(ConfigTest, EveryKeyGivesItsDefaultOnAMissingOrEmptyFile) {
  for (const bool emptyFile : {false, true}) {
    if (emptyFile) WriteFile(QByteArray());
    const TConfig c = MakeConfig();
    for (const SingleDefault& d : SingleDefaults())
      EXPECT_EQ(d.read(c), d.expected) << d.name << " " << emptyFile;
    // Every channel shares RangeDiagram true and PenWidth 2 and differs only in show and color.
    // Name stays at its default-constructed value.
    for (const ChannelDefault& d : ChannelDefaults()) {
      TGraphProperties expected;
      expected.ShowDigital = expected.ShowDiagram = d.show;
      expected.RangeDiagram = true;
      expected.PenWidth = 2;
      expected.Color = d.color;
      EXPECT_EQ(d.read(c), expected) << d.prefix;
    }
    const TOptions o = c.ReadOptions();
    EXPECT_EQ(o.Flags, kDefaultOptionFlags);
    EXPECT_EQ(o.DecimalUserDefined, QLatin1Char('.'));
    EXPECT_EQ(o.ApplicationTitle_Title, QStringLiteral("Therma Sentinel 1.2.3.4"));
  }
  // Reading never creates the file.
  QFile::remove(path_);
  (void)MakeConfig().ReadOptions();
  EXPECT_FALSE(QFileInfo::exists(path_));
}

// Each case deletes the file, writes through one TConfig and reads through a new one. A value kept
// only in memory would therefore fail the case.
TEST_F(ConfigTest, EveryGroupRoundTrips) {
  struct Case {
    const char* name;
    std::function<bool(TConfig&)> write;
    std::function<QVariant(const TConfig&)> read;
    QVariant expected;
  };
  // Every field differs from each channel's default. Name is set but is not stored, so the
  // expected copy below clears it.
  TGraphProperties g;
  g.ShowDigital = true;
  g.ShowDiagram = false;
  g.RangeDiagram = false;
  g.PenWidth = 7;
  g.Color = 0x00123456;
  g.Name = QStringLiteral("not stored");
  TGraphProperties stored = g;
  stored.Name.clear();

  const Case cases[] = {
      {"WindowRect",
       [](TConfig& c) {
         // A negative left edge checks that signed coordinates survive the round trip.
         return c.WriteWindowRect({-1700, 5, 20, 900});
       },
       [](const TConfig& c) { return Rect(c.ReadWindowRect()); }, Rect({-1700, 5, 20, 900})},
      {"MenuPanel", [](TConfig& c) { return c.WriteMenuPanel(77); },
       [](const TConfig& c) { return QVariant(c.ReadMenuPanel()); }, 77},
      {"GlowReadout2", [](TConfig& c) { return c.WriteGlowReadout2(131); },
       [](const TConfig& c) { return QVariant(c.ReadGlowReadout2()); }, 131},
      {"TemperatureUnit", [](TConfig& c) { return c.WriteTemperatureUnit(true); },
       [](const TConfig& c) { return QVariant(c.ReadTemperatureUnit()); }, true},
      {"Priority", [](TConfig& c) { return c.WritePriority(3); },
       [](const TConfig& c) { return QVariant(int(c.ReadPriority())); }, 3},
      {"COM", [](TConfig& c) { return c.WriteComPort(97); },
       [](const TConfig& c) { return QVariant(c.ReadComPort()); }, 97},
      {"Baudrate", [](TConfig& c) { return c.WriteBaudrate(5); },
       [](const TConfig& c) { return QVariant(c.ReadBaudrate()); }, 5},
      {"DeviceType", [](TConfig& c) { return c.WriteDeviceType(11); },
       [](const TConfig& c) { return QVariant(int(c.ReadDeviceType())); }, 11},
      {"Brio_Serial", [](TConfig& c) { return c.WriteBrioSerial(0xABCDEF); },
       [](const TConfig& c) { return QVariant(c.ReadBrioSerial()); }, 0xABCDEF},
      {"Argo_Serial", [](TConfig& c) { return c.WriteArgoSerial(123456); },
       [](const TConfig& c) { return QVariant(c.ReadArgoSerial()); }, 123456},
      {"ArgoScanTimeOut", [](TConfig& c) { return c.WriteArgoScanTimeOut(25); },
       [](const TConfig& c) { return QVariant(c.ReadArgoScanTimeOut()); }, 25},
      {"RS845Addr", [](TConfig& c) { return c.WriteRS845Addr(79); },
       [](const TConfig& c) { return QVariant(int(c.ReadRS845Addr())); }, 79},
      {"Argo1ms", [](TConfig& c) { return c.WriteArgo1ms(true); },
       [](const TConfig& c) { return QVariant(c.ReadArgo1ms()); }, true},
      {"Scale", [](TConfig& c) { return c.WriteScale(2); },
       [](const TConfig& c) { return QVariant(c.ReadScale()); }, 2},
      {"MinScale", [](TConfig& c) { return c.WriteMinScale(-12.25f); },
       [](const TConfig& c) { return QVariant(c.ReadMinScale()); }, -12.25f},
      {"MaxScale", [](TConfig& c) { return c.WriteMaxScale(1234.5f); },
       [](const TConfig& c) { return QVariant(c.ReadMaxScale()); }, 1234.5f},
      {"YRangeMin", [](TConfig& c) { return c.WriteYRangeMin(0.1f); },
       [](const TConfig& c) { return QVariant(c.ReadYRangeMin()); }, 0.1f},
      {"YRangeMax", [](TConfig& c) { return c.WriteYRangeMax(2500.0f); },
       [](const TConfig& c) { return QVariant(c.ReadYRangeMax()); }, 2500.0f},
      {"ArgoBurstStartDelay", [](TConfig& c) { return c.WriteArgoBurstStartDelay(0.3f); },
       [](const TConfig& c) { return QVariant(c.ReadArgoBurstStartDelay()); }, 0.3f},
      {"BrioBurstStartDelay", [](TConfig& c) { return c.WriteBrioBurstStartDelay(4.75f); },
       [](const TConfig& c) { return QVariant(c.ReadBrioBurstStartDelay()); }, 4.75f},
      {"SmoothCycles", [](TConfig& c) { return c.WriteSmoothCycles(40); },
       [](const TConfig& c) { return QVariant(c.ReadSmoothCycles()); }, 40},
      {"SmartSmoothing", [](TConfig& c) { return c.WriteSmartSmoothing(false); },
       [](const TConfig& c) { return QVariant(c.ReadSmartSmoothing()); }, false},
      {"Resolution", [](TConfig& c) { return c.WriteResolution(0.2f); },
       [](const TConfig& c) { return QVariant(c.ReadResolution()); }, 0.2f},
      {"InitialTime", [](TConfig& c) { return c.WriteInitialTime(12.5f); },
       [](const TConfig& c) { return QVariant(c.ReadInitialTime()); }, 12.5f},
      {"MaxData", [](TConfig& c) { return c.WriteMaxData(5000000); },
       [](const TConfig& c) { return QVariant(qint64(c.ReadMaxData())); }, qint64(5000000)},
      {"OnMaxData", [](TConfig& c) { return c.WriteOnMaxData(1); },
       [](const TConfig& c) { return QVariant(int(c.ReadOnMaxData())); }, 1},
      {"SlopeRaster",
       [](TConfig& c) {
         // 255 checks that the value 255 comes back unchanged.
         return c.WriteSlopeRaster({5, 255});
       },
       [](const TConfig& c) {
         const TSlopeRaster r = c.ReadSlopeRaster();
         return QVariant(QVariantList{int(r.T), int(r.O)});
       },
       QVariantList{5, 255}},
      {"AdjustColor", [](TConfig& c) { return c.WriteAdjustColor(0xFF00FF); },
       [](const TConfig& c) { return QVariant(c.ReadAdjustColor()); }, 0xFF00FF},
      {"CommunicationMode", [](TConfig& c) { return c.WriteCommunicationMode(2); },
       [](const TConfig& c) { return QVariant(int(c.ReadCommunicationMode())); }, 2},
      {"Argo_DeviceSetup_Page", [](TConfig& c) { return c.WriteArgoDeviceSetupPage(4); },
       [](const TConfig& c) { return QVariant(int(c.ReadArgoDeviceSetupPage())); }, 4},
      {"Vererodur_DeviceSetup_Page", [](TConfig& c) { return c.WriteVererodurDeviceSetupPage(0); },
       [](const TConfig& c) { return QVariant(int(c.ReadVererodurDeviceSetupPage())); }, 0},
      {"Invisible", [](TConfig& c) { return c.WriteInvisible(true); },
       [](const TConfig& c) { return QVariant(c.ReadInvisible()); }, true},
      {"DisplayList",
       [](TConfig& c) {
         // Each literal is split after \x01 because a hex escape takes every hex digit that
         // follows it. Written as "\x01200", it would become a single escape instead of \x01
         // followed by "200".
         return c.WriteDisplayList({QStringLiteral("1\x01"
                                                   "200\x01"
                                                   "300\x01"),
                                    QStringLiteral("2\x01"
                                                   "5\x01")});
       },
       [](const TConfig& c) { return QVariant(c.ReadDisplayList()); },
       QStringList{QStringLiteral("1\x01"
                                  "200\x01"
                                  "300\x01"),
                   QStringLiteral("2\x01"
                                  "5\x01")}},
      {"Options",
       [](TConfig& c) {
         // Flipping every default flag checks each bit in both directions. The comma separator and
         // the degree sign check that non-ASCII text comes back intact.
         TOptions o;
         o.Flags = 0x1FFFFF & ~kDefaultOptionFlags;
         o.DecimalUserDefined = QLatin1Char(',');
         o.ApplicationTitle_Title = QStringLiteral("Furnace 3 \u00B0C");
         return c.WriteOptions(o);
       },
       [](const TConfig& c) {
         const TOptions o = c.ReadOptions();
         return QVariant(
             QVariantList{qint64(o.Flags), QString(o.DecimalUserDefined), o.ApplicationTitle_Title});
       },
       QVariantList{qint64(0x1FFFFF & ~kDefaultOptionFlags), QStringLiteral(","),
                    QStringLiteral("Furnace 3 \u00B0C")}},
  };
  for (const Case& tc : cases) {
    QFile::remove(path_);
    TConfig writer = MakeConfig();
    // Each write method returns true when the value was stored.
    EXPECT_TRUE(tc.write(writer)) << tc.name;
    EXPECT_EQ(tc.read(MakeConfig()), tc.expected) << tc.name;
  }

  // Every channel pair stores the five stored fields under its own prefix.
  const std::vector<std::pair<std::function<bool(TConfig&, const TGraphProperties&)>, const char*>> writers =
      {
          {[](TConfig& c, const TGraphProperties& x) { return c.WriteTObjGraph(x); }, "TObj"},
          {[](TConfig& c, const TGraphProperties& x) { return c.WriteTIntGraph(x); }, "TInt"},
          {[](TConfig& c, const TGraphProperties& x) { return c.WriteTBoxGraph(x); }, "TBox"},
          {[](TConfig& c, const TGraphProperties& x) { return c.WriteTActGraph(x); }, "TAct"},
          {[](TConfig& c, const TGraphProperties& x) { return c.WriteTQuotGraph(x); }, "TQuot"},
          {[](TConfig& c, const TGraphProperties& x) { return c.WriteTSingleGraph(x); }, "TSingle"},
          {[](TConfig& c, const TGraphProperties& x) { return c.WriteTauGraph(x); }, "Tau"},
          {[](TConfig& c, const TGraphProperties& x) { return c.WriteEpsGraph(x); }, "Eps"},
          {[](TConfig& c, const TGraphProperties& x) { return c.WritemVinGraph(x); }, "mVin"},
          {[](TConfig& c, const TGraphProperties& x) { return c.WriteVccGraph(x); }, "Vcc"},
          {[](TConfig& c, const TGraphProperties& x) { return c.WriteAmbientGraph(x); }, "Ambient"},
      };
  // readers[j] and writers[i] name the same channel when i == j, which relies on both lists
  // keeping the same order.
  const std::vector<ChannelDefault> readers = ChannelDefaults();
  for (size_t i = 0; i < writers.size(); ++i) {
    QFile::remove(path_);
    TConfig writer = MakeConfig();
    // After one channel is written, every other channel must still read its default Color. This
    // shows that writing one prefix never touches another prefix's keys.
    EXPECT_TRUE(writers[i].first(writer, g));
    const TConfig reader = MakeConfig();
    for (size_t j = 0; j < readers.size(); ++j) {
      const TGraphProperties got = readers[j].read(reader);
      if (i == j)
        EXPECT_EQ(Graph(got), Graph(stored)) << writers[i].second;
      else
        EXPECT_EQ(got.Color, readers[j].color) << writers[i].second << " touched " << readers[j].prefix;
    }
    // The raw file is read directly to show that Color is stored as decimal text under
    // "<prefix>_Color" in Settings. For example, 0x123456 is written as 1193046.
    const IniFile ini(path_);
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("Settings"), QString::fromLatin1(writers[i].second) + "_Color", {}),
        QString::number(0x123456));
  }
}

// Each case writes raw file text and reads one value back through a fresh TConfig.
TEST_F(ConfigTest, ValueEncodings) {
  struct Case {
    const char* content;
    std::function<QVariant(const TConfig&)> read;
    QVariant expected;
  };
  // Integers accept a 0x or 0X prefix (0x10 gives 16, 0X1f gives 31). An empty value or trailing
  // junk such as "7x" gives the default. For booleans, 2 and "true" read as true and "yes" as
  // false. A float out of range (1e400) or text that is not a number gives the default. Either
  // decimal separator is accepted. Section and key names match in any case, and spaces around the
  // value are trimmed. An empty DecimalUserDefined gives '.', and ",;" keeps only the first
  // character.
  const Case cases[] = {
      {"[Settings]\nInvisible=2\n", [](const TConfig& c) { return QVariant(c.ReadInvisible()); }, true},
      {"[Settings]\nSmartSmoothing=0\n", [](const TConfig& c) { return QVariant(c.ReadSmartSmoothing()); },
       false},
      {"[Settings]\nSmartSmoothing=true\n", [](const TConfig& c) { return QVariant(c.ReadSmartSmoothing()); },
       true},
      {"[Settings]\nInvisible=yes\n", [](const TConfig& c) { return QVariant(c.ReadInvisible()); }, false},
      {"[COM]\nCOM=0x10\n", [](const TConfig& c) { return QVariant(c.ReadComPort()); }, 16},
      {"[COM]\nCOM=0X1f\n", [](const TConfig& c) { return QVariant(c.ReadComPort()); }, 31},
      {"[COM]\nCOM=\n", [](const TConfig& c) { return QVariant(c.ReadComPort()); }, 1},
      {"[COM]\nCOM=7x\n", [](const TConfig& c) { return QVariant(c.ReadComPort()); }, 1},
      {"[Settings]\nMaxScale=abc\n", [](const TConfig& c) { return QVariant(c.ReadMaxScale()); }, 100.0f},
      {"[Settings]\nMaxScale=1e400\n", [](const TConfig& c) { return QVariant(c.ReadMaxScale()); }, 100.0f},
      {"[Settings]\nInitialTime=12,5\n", [](const TConfig& c) { return QVariant(c.ReadInitialTime()); },
       12.5f},
      {"[Settings]\nInitialTime=12.5\n", [](const TConfig& c) { return QVariant(c.ReadInitialTime()); },
       12.5f},
      {"[settings]\ninitialtime = 7,25 \n", [](const TConfig& c) { return QVariant(c.ReadInitialTime()); },
       7.25f},
      {"[Options]\nDecimalUserDefined=\n",
       [](const TConfig& c) { return QVariant(QString(c.ReadOptions().DecimalUserDefined)); },
       QStringLiteral(".")},
      {"[Options]\nDecimalUserDefined=,;\n",
       [](const TConfig& c) { return QVariant(QString(c.ReadOptions().DecimalUserDefined)); },
       QStringLiteral(",")},
      {"[Options]\nApplicationTitle_Title=\n",
       [](const TConfig& c) { return QVariant(c.ReadOptions().ApplicationTitle_Title); },
       QStringLiteral("Therma Sentinel 1.2.3.4")},
      {"[Options]\nAutoScan=0\nForceSaving=5\n",
       [](const TConfig& c) { return QVariant(qint64(c.ReadOptions().Flags)); },
       qint64((kDefaultOptionFlags & ~(1u << 2)) | (1u << 1))},
      // Byte keys outside 0..255 give their default.
      {"[COM]\nDeviceType=300\n", [](const TConfig& c) { return QVariant(int(c.ReadDeviceType())); }, 0},
      {"[COM]\nRS845Addr=-1\n", [](const TConfig& c) { return QVariant(int(c.ReadRS845Addr())); }, 0},
      {"[Settings]\nTObj_PenWidth=256\n",
       [](const TConfig& c) { return QVariant(int(c.ReadTObjGraph().PenWidth)); }, 2},
      {"[Settings]\nTObj_Color=-2147483643\n",
       [](const TConfig& c) { return QVariant(qint64(c.ReadTObjGraph().Color)); }, qint64(0x80000005u)},
      // MaxData and Resolution stay usable by the chart.
      {"[Settings]\nMaxData=0\n", [](const TConfig& c) { return QVariant(qint64(c.ReadMaxData())); },
       qint64(10000000)},
      {"[Settings]\nMaxData=-5\n", [](const TConfig& c) { return QVariant(qint64(c.ReadMaxData())); },
       qint64(10000000)},
      {"[Settings]\nMaxData=500\n", [](const TConfig& c) { return QVariant(qint64(c.ReadMaxData())); },
       qint64(1000)},
      {"[Settings]\nMaxData=2147483647\n", [](const TConfig& c) { return QVariant(qint64(c.ReadMaxData())); },
       qint64(10000000)},
      {"[Settings]\nResolution=0\n", [](const TConfig& c) { return QVariant(c.ReadResolution()); }, 0.001f},
      {"[Settings]\nResolution=-1\n", [](const TConfig& c) { return QVariant(c.ReadResolution()); }, 0.001f},
      {"[Settings]\nResolution=0.0001\n", [](const TConfig& c) { return QVariant(c.ReadResolution()); },
       0.001f},
      {"[Settings]\nResolution=0,5\n", [](const TConfig& c) { return QVariant(c.ReadResolution()); }, 0.5f},
      // Display list: count 0, missing, negative or huge.
      {"[GlowReadout]\ncount=0\n0=x\n", [](const TConfig& c) { return QVariant(c.ReadDisplayList()); },
       QStringList()},
      {"[GlowReadout]\ncount=-3\n", [](const TConfig& c) { return QVariant(c.ReadDisplayList()); },
       QStringList()},
      {"[GlowReadout]\ncount=2\n1=b\n", [](const TConfig& c) { return QVariant(c.ReadDisplayList()); },
       QStringList{QString(), QStringLiteral("b")}},
      {"[GlowReadout]\ncount=2147483647\n",
       [](const TConfig& c) { return QVariant(int(c.ReadDisplayList().size())); },
       TConfig::kMaxDisplayListCount},
  };
  // WriteFile replaces the whole file, so no earlier case leaks into the next.
  for (const Case& tc : cases) {
    WriteFile(tc.content);
    EXPECT_EQ(tc.read(MakeConfig()), tc.expected) << tc.content;
  }
}

// The user separator is set to whichever of '.' and ',' the system does not use. The file must
// still get the system separator, so a file written under one user choice reads back under
// another.
TEST_F(ConfigTest, FloatsAreWrittenWithTheSystemSeparatorWhateverTheUserChose) {
  const QChar system = NumberText::SystemDecimalSeparator();
  const QChar user = system == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
  NumberText::SetDecimalSeparator(user);
  TConfig c = MakeConfig();
  EXPECT_TRUE(c.WriteInitialTime(12.5f));
  EXPECT_TRUE(c.WriteResolution(0.001f));
  EXPECT_TRUE(c.WriteYRangeMin(-50.0f));
  const QByteArray content = FileContent();
  EXPECT_TRUE(content.contains(QByteArray("InitialTime=12") + char(system.unicode()) + "5"))
      << content.constData();
  // The float 0.001f is not exact, so its stored text carries the float's binary value to the
  // digits shown rather than "0.001".
  EXPECT_TRUE(content.contains(QByteArray("Resolution=0") + char(system.unicode()) + "00100000004749745"));
  // A whole number is written without a decimal part, and lines end in CRLF.
  EXPECT_TRUE(content.contains("YRangeMin=-50\r\n"));
  // Read back under either separator in force.
  EXPECT_FLOAT_EQ(MakeConfig().ReadInitialTime(), 12.5f);
  // Passing a null QChar changes the separator in force, and the values written above must still
  // read back unchanged.
  NumberText::SetDecimalSeparator(QChar());
  EXPECT_FLOAT_EQ(MakeConfig().ReadInitialTime(), 12.5f);
  EXPECT_FLOAT_EQ(MakeConfig().ReadResolution(), 0.001f);
}

// ReadSection returns keys in file order, so these lists fix the order as well as the set. Only
// the four channel prefixes TObj, TInt, TBox and TAct get keys on the first run.
TEST_F(ConfigTest, NormaliseSettingsWritesEveryFirstRunKeyWithItsDefault) {
  TConfig c = MakeConfig();
  ASSERT_TRUE(c.NormaliseSettings());
  const IniFile ini(path_);
  const QStringList expectedMain = {"PosLeft", "PosTop", "PosRight", "PosBottom", "Priority"};
  const QStringList expectedCom = {"COM",         "Baudrate",    "DeviceType",
                                   "Brio_Serial", "Argo_Serial", "RS845Addr"};
  QStringList expectedSettings = {"Scale",        "Resolution",   "MinScale",     "MaxScale",
                                  "YRangeMin",    "YRangeMax",    "InitialTime",  "MaxData",
                                  "SlopeRasterT", "SlopeRasterO", "SmoothCycles", "SmartSmoothing"};
  for (const char* prefix : {"TObj", "TInt", "TBox", "TAct"}) {
    for (const char* suffix : {"_ShowDigital", "_ShowDiagram", "_RangeDiagram", "_PenWidth", "_Color"})
      expectedSettings << QString::fromLatin1(prefix) + QString::fromLatin1(suffix);
  }
  expectedSettings << "Argo_DeviceSetup_Page"
                   << "Vererodur_DeviceSetup_Page"
                   << "Argo1ms"
                   << "Invisible";
  EXPECT_EQ(ini.ReadSection("MAIN"), expectedMain);
  EXPECT_EQ(ini.ReadSection("COM"), expectedCom);
  EXPECT_EQ(ini.ReadSection("Settings"), expectedSettings);
  EXPECT_EQ(ini.ReadSection("GlowReadout"), QStringList{"count"});
  // Options holds kOptionCount plus two further keys, and DecimalUserDefined is at index
  // kOptionCount - 1.
  EXPECT_EQ(ini.ReadSection("Options").size(), kOptionCount + 2);
  EXPECT_EQ(ini.ReadSection("Options").at(kOptionCount - 1), QStringLiteral("DecimalUserDefined"));

  struct Expected {
    const char* section;
    const char* key;
    const char* value;
  } values[] = {
      {"MAIN", "PosRight", "1820"},
      {"COM", "Argo_Serial", "4"},
      {"COM", "Brio_Serial", "4"},
      {"COM", "Baudrate", "4"},
      {"Settings", "Resolution", "0.00100000004749745"},
      {"Settings", "MaxData", "10000000"},
      {"Settings", "YRangeMax", "3000"},
      {"Settings", "TObj_Color", "16711680"},
      {"Options", "AutoScan", "1"},
      {"Options", "DecimalUserDefined", "."},
      {"Options", "ApplicationTitle_Title", "Therma Sentinel 1.2.3.4"},
      {"GlowReadout", "count", "0"},
  };
  // The "?" fallback can never equal an expected value, so a missing key shows up as a mismatch.
  for (const Expected& e : values)
    EXPECT_EQ(ini.ReadString(e.section, e.key, "?"), QString::fromLatin1(e.value)) << e.key;

  // Everything reads back as the defaults did.
  const TConfig again = MakeConfig();
  // Normalising must write the same values that reading already produced, so every default is
  // unchanged afterwards.
  for (const SingleDefault& d : SingleDefaults()) EXPECT_EQ(d.read(again), d.expected) << d.name;
  EXPECT_EQ(again.ReadOptions().Flags, kDefaultOptionFlags);
}

// After a list of three is replaced by an empty one, only count=0 remains. The old keys 0 to 2 do
// not survive as stale entries.
TEST_F(ConfigTest, WriteDisplayListReplacesTheWholeSection) {
  TConfig c = MakeConfig();
  ASSERT_TRUE(c.WriteDisplayList({"a", "b", "c"}));
  ASSERT_TRUE(c.WriteDisplayList({}));
  const IniFile ini(path_);
  EXPECT_EQ(ini.ReadSectionValues("GlowReadout"), QStringList{"count=0"});
  EXPECT_TRUE(c.ReadDisplayList().isEmpty());
}

// After ResetSettings the object stays reset. Every later write and NormaliseSettings return false
// and the file stays absent. Reads also give defaults, so the 42 written before the reset is gone
// from memory too.
TEST_F(ConfigTest, ResetSettingsRemovesTheFileAndLaterWritesCannotBringItBack) {
  TConfig c = MakeConfig();
  ASSERT_TRUE(c.NormaliseSettings());
  ASSERT_TRUE(c.WriteComPort(42));
  ASSERT_TRUE(c.ResetSettings());
  EXPECT_TRUE(c.IsReset());
  EXPECT_FALSE(QFileInfo::exists(path_));

  // The close path of the owner after a reset: every write is skipped.
  EXPECT_FALSE(c.WriteWindowRect({1, 2, 3, 4}));
  EXPECT_FALSE(c.WriteOptions(c.ReadOptions()));
  EXPECT_FALSE(c.WriteComPort(7));
  EXPECT_FALSE(c.WriteTObjGraph(c.ReadTObjGraph()));
  EXPECT_FALSE(c.WriteInitialTime(3.0f));
  EXPECT_FALSE(c.WriteDisplayList({"x"}));
  EXPECT_FALSE(c.NormaliseSettings());
  EXPECT_FALSE(QFileInfo::exists(path_));
  EXPECT_EQ(c.ReadComPort(), 1);

  // The restart finds no file, so the defaults apply.
  TConfig restarted = MakeConfig();
  EXPECT_EQ(restarted.ReadComPort(), 1);
  EXPECT_TRUE(restarted.WriteComPort(9));
  EXPECT_EQ(restarted.ReadComPort(), 9);

  // Resetting when there is no file is fine too.
  QFile::remove(path_);
  TConfig fresh = MakeConfig();
  // Resetting with no file present still reports success.
  EXPECT_TRUE(fresh.ResetSettings());
}

// A write of -1 returns false and leaves the stored serial as it was.
TEST_F(ConfigTest, FailureValuesOfTheDriversDoNotReplaceStoredSerials) {
  TConfig c = MakeConfig();
  ASSERT_TRUE(c.WriteArgoSerial(5551));
  ASSERT_TRUE(c.WriteBrioSerial(0x010203));
  EXPECT_FALSE(c.WriteArgoSerial(-1));
  EXPECT_FALSE(c.WriteBrioSerial(-1));
  EXPECT_EQ(c.ReadArgoSerial(), 5551);
  EXPECT_EQ(c.ReadBrioSerial(), 0x010203);
}

// Negative serials stored by hand read as the default, so normalising the
// file writes back what was read (a negative one would be refused).
TEST_F(ConfigTest, NegativeStoredSerialsReadAsTheDefault) {
  // FromContent builds a TConfig from text with no file behind it. Both negative serials, -1 and
  // -9745, read as the default 4.
  TConfig c = TConfig::FromContent("[COM]\r\nBrio_Serial=-1\r\nArgo_Serial=-9745\r\n");
  EXPECT_EQ(c.ReadBrioSerial(), 4);
  EXPECT_EQ(c.ReadArgoSerial(), 4);
  EXPECT_TRUE(c.NormaliseSettings());
  EXPECT_EQ(c.ReadBrioSerial(), 4);
  EXPECT_EQ(c.ReadArgoSerial(), 4);
}

// The folder does not exist, so the write fails and reports false, and reads fall back to the
// defaults.
TEST_F(ConfigTest, AWriteThatCannotBeDoneReturnsFalse) {
  TConfig c(dir_.filePath(QStringLiteral("missing/folder/settings.ini")));
  EXPECT_FALSE(c.WriteComPort(3));
  EXPECT_FALSE(c.NormaliseSettings());
  EXPECT_EQ(c.ReadComPort(), 1);
}

// Settings files the program must not take as they are: the message the
// user gets, a value read, whether the first-run set can be written, and the
// file byte for byte unchanged where nothing may be written.
TEST_F(ConfigTest, BadSettingsFilesGiveAMessageAndAreNeverDamaged) {
  struct Case {
    const char* what;
    QByteArray content;
    const char* message;  // part of ProblemMessage(); empty: none
    float maxScale;
    bool normalised;
  };
  // kMaxFileSize semicolons plus the header make the file larger than the limit. The MaxScale=55
  // inside it is therefore not used and the default 100 is read.
  const QByteArray big = "[Settings]\r\nMaxScale=55\r\n" + QByteArray(IniFile::kMaxFileSize, ';');
  // The first case has bare CR line ends. The second passes an explicit length of 54, so
  // QByteArray keeps the NUL byte and the section after it. Both are read and normalised. The
  // oversized file is refused.
  const Case cases[] = {
      {"CR line ends", "[Settings]\rMaxScale=55\r[MAIN]\rPriority=2\r", "", 55.0f, true},
      {"NUL as the decimal character",
       QByteArray("[Options]\nDecimalUserDefined=\0\n[Settings]\nMaxScale=55\n", 54), "", 55.0f, true},
      {"larger than the limit", big, "larger than 64 MB", 100.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.content);
    TConfig config = MakeConfig();
    EXPECT_TRUE(config.ProblemMessage().contains(QLatin1String(c.message)))
        << config.ProblemMessage().toStdString();
    // A message must be present exactly when the case names one.
    EXPECT_EQ(config.ProblemMessage().isEmpty(), QByteArray(c.message).isEmpty());
    EXPECT_EQ(config.ReadMaxScale(), c.maxScale);
    // The options are taken before normalising so the reread after it can be compared with them.
    const TOptions options = config.ReadOptions();
    EXPECT_EQ(config.NormaliseSettings(), c.normalised);
    // Where normalising is refused, the file must be byte for byte what was written.
    if (!c.normalised) {
      EXPECT_EQ(FileContent(), c.content);
      continue;
    }
    // Every value reads back as it was read before.
    TConfig reread = MakeConfig();
    EXPECT_EQ(reread.ReadMaxScale(), c.maxScale);
    EXPECT_EQ(reread.ReadOptions(), options);
  }
}

TEST_F(ConfigTest, ANulDecimalCharacterIsKeptByteForByte) {
  // The explicit length 33 keeps the NUL byte. After normalising, the NUL is written back raw
  // inside a CRLF line rather than dropped or replaced.
  WriteFile(QByteArray("[Options]\r\nDecimalUserDefined=\0\r\n", 33));
  TConfig c = MakeConfig();
  TOptions o = c.ReadOptions();
  EXPECT_EQ(o.DecimalUserDefined, QChar(0));
  ASSERT_TRUE(c.NormaliseSettings());
  EXPECT_TRUE(FileContent().contains(QByteArray("\r\nDecimalUserDefined=\0\r\n", 24)));
}

TEST_F(ConfigTest, AFifoOrADeviceIsRefusedAtOnce) {
  // A FIFO at the settings path and the device /dev/zero both give the "not a regular file"
  // message, default reads and a refused normalise.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path_).constData(), 0600), 0);
  for (const QString& path : {path_, QStringLiteral("/dev/zero")}) {
    SCOPED_TRACE(path.toStdString());
    TConfig c(path);
    EXPECT_TRUE(c.ProblemMessage().contains(QLatin1String("not a regular file")));
    EXPECT_EQ(c.ReadComPort(), 1);
    EXPECT_FALSE(c.NormaliseSettings());
  }
  // stat afterwards shows the FIFO is still a FIFO, so it was never replaced by a regular file.
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Two failing calls reach OnWriteFailed only once, and the message contains "cannot be written".
TEST_F(ConfigTest, AFailingWriteIsReportedOnce) {
  TConfig c(dir_.filePath(QStringLiteral("missing/folder/settings.ini")));
  QStringList messages;
  c.OnWriteFailed = [&](const QString& m) { messages << m; };
  EXPECT_FALSE(c.WriteComPort(3));
  EXPECT_FALSE(c.NormaliseSettings());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages.first().contains(QLatin1String("cannot be written")));
}

// Inside the Batch scope, writes are visible to reads on the same object but the file keeps its
// old bytes. When batch is destroyed at the closing brace, the file is replaced once and new
// instances see every write.
TEST_F(ConfigTest, ABatchReplacesTheFileOnceAtItsEnd) {
  TConfig c = MakeConfig();
  ASSERT_TRUE(c.NormaliseSettings());
  const QByteArray before = FileContent();
  {
    TConfig::Batch batch(c);
    c.WriteComPort(7);
    c.WriteTObjGraph(TGraphProperties{});
    c.WriteDisplayList({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(c.ReadComPort(), 7);
    EXPECT_EQ(FileContent(), before);
  }
  EXPECT_EQ(MakeConfig().ReadComPort(), 7);
  EXPECT_EQ(MakeConfig().ReadDisplayList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// Text with bare CR line ends is read. After a write, Content() holds CRLF lines, and the new key
// is appended to its existing section.
TEST_F(ConfigTest, SettingsTextsInMemory) {
  TConfig c = TConfig::FromContent("[COM]\rCOM=5\r");
  EXPECT_EQ(c.ReadComPort(), 5);
  EXPECT_TRUE(c.WriteBaudrate(2));
  EXPECT_EQ(c.Content(), QByteArray("[COM]\r\nCOM=5\r\nBaudrate=2\r\n"));
  EXPECT_TRUE(c.ProblemMessage().isEmpty());
}

// With the program folder redirected, a stored language file that exists is kept, whether it is
// absolute or just a name in that folder. A missing file, named either way, or an empty value
// gives English.lng.
TEST_F(ConfigTest, LanguageFileFallsBackWhenTheStoredFileIsGone) {
  const QString programFolder = dir_.filePath(QStringLiteral("prog"));
  ASSERT_TRUE(QDir().mkpath(programFolder));
  Folders::SetProgramFolderForTesting(programFolder);
  // The temporary QFile creates an empty file and closes it at the end of the statement.
  QFile(programFolder + QStringLiteral("/Deutsch.lng")).open(QIODevice::WriteOnly);
  const QString absolute = programFolder + QStringLiteral("/Deutsch.lng");

  struct Case {
    QString stored;
    QString expected;
  } cases[] = {
      {absolute, absolute},
      {QStringLiteral("Deutsch.lng"), QStringLiteral("Deutsch.lng")},
      {programFolder + QStringLiteral("/Gone.lng"), QStringLiteral("English.lng")},
      {QStringLiteral("Gone.lng"), QStringLiteral("English.lng")},
      {QString(), QStringLiteral("English.lng")},
  };
  for (const Case& tc : cases) {
    QFile::remove(path_);
    TConfig c = MakeConfig();
    ASSERT_TRUE(c.WriteLanguageFile(tc.stored));
    EXPECT_EQ(MakeConfig().ReadLanguageFile(), tc.expected) << tc.stored.toStdString();
  }
  // Clears the redirection so later tests use the real program folder.
  Folders::SetProgramFolderForTesting(QString());
}

// Points XDG_CONFIG_HOME at a config folder inside the temporary directory; the folder itself is
// not created yet. hadValue_ is kept separately because qgetenv gives an empty array both when the
// variable is unset and when it is empty. TearDown uses it to restore the value or unset it.
class SettingsPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    saved_ = qgetenv("XDG_CONFIG_HOME");
    hadValue_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    config_ = dir_.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config_.toLocal8Bit());
  }
  void TearDown() override {
    if (hadValue_)
      qputenv("XDG_CONFIG_HOME", saved_);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }

  QTemporaryDir dir_;
  QString config_;
  QByteArray saved_;
  bool hadValue_ = false;
};

// The folder and base name come from the executable's file name without its extension. The
// instance name is appended after '-'. Each '.', '/' and '\\' in it becomes '_': "../../evil"
// gives six underscores, then "evil". Spaces, '_', '-' and non-ASCII letters are kept, and 300
// characters are cut to 255. The folder is created.
TEST_F(SettingsPathTest, InstanceNamesStayInsideTheProgramsFolder) {
  struct Case {
    const char* exe;
    QString instance;
    QString expected;  // relative to the per-user folder
  } cases[] = {
      {"/opt/App/Prog/Prog", "", "Prog/Prog.ini"},
      {"/opt/App/Prog/Prog", "x", "Prog/Prog-x.ini"},
      {"D:/App/Prog/Prog.exe", "x", "Prog/Prog-x.ini"},
      {"/Prog.exe", "", "Prog/Prog.ini"},
      {"/usr/bin/ThermaSentinel", "Furnace 2", "ThermaSentinel/ThermaSentinel-Furnace 2.ini"},
      {"/usr/bin/ThermaSentinel", "Line_A-3", "ThermaSentinel/ThermaSentinel-Line_A-3.ini"},
      {"/usr/bin/ThermaSentinel", "../../evil", "ThermaSentinel/ThermaSentinel-______evil.ini"},
      {"/usr/bin/ThermaSentinel", "a/b\\c", "ThermaSentinel/ThermaSentinel-a_b_c.ini"},
      {"/usr/bin/ThermaSentinel", "..", "ThermaSentinel/ThermaSentinel-__.ini"},
      {"/usr/bin/ThermaSentinel", "\u00C4rger", "ThermaSentinel/ThermaSentinel-\u00C4rger.ini"},
      {"/usr/bin/ThermaSentinel", QString(300, QLatin1Char('n')),
       "ThermaSentinel/ThermaSentinel-" + QString(255, QLatin1Char('n')) + ".ini"},
  };
  for (const Case& tc : cases) {
    const QString path = TConfig::GetSettingsFileName(QString::fromUtf8(tc.exe), tc.instance);
    EXPECT_EQ(path, config_ + QLatin1Char('/') + tc.expected) << tc.exe;
    EXPECT_TRUE(QFileInfo(path).dir().exists()) << "folder created";
  }
}

// A regular file named like the config folder stops the folder from being made, so the path falls
// back to the program path plus ".ini". In that fallback the instance name is dropped.
TEST_F(SettingsPathTest, WithoutAPerUserFolderTheFileLiesBesideTheProgram) {
  // A regular file where the configuration folder should be.
  QFile blocker(config_);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_EQ(TConfig::GetSettingsFileName(QStringLiteral("/opt/App/Prog/Prog"), QStringLiteral("x")),
            QStringLiteral("/opt/App/Prog/Prog.ini"));
  // The user is told where the settings go, or that they cannot be saved.
  QString notice;
  // For a program under /opt the test expects the notice to say the settings cannot be saved. For
  // one in the temporary folder it expects the notice to name the file they are saved in.
  EXPECT_EQ(TConfig::GetSettingsFileName(QStringLiteral("/opt/App/Prog/Prog"), QString(), &notice),
            QStringLiteral("/opt/App/Prog/Prog.ini"));
  EXPECT_TRUE(notice.contains(QLatin1String("cannot be saved"))) << notice.toStdString();
  const QString program = dir_.filePath(QStringLiteral("Prog"));
  EXPECT_EQ(TConfig::GetSettingsFileName(program, QString(), &notice), program + QStringLiteral(".ini"));
  EXPECT_TRUE(notice.contains(QLatin1String("are saved in ") + program + QStringLiteral(".ini")))
      << notice.toStdString();
  // With a usable folder there is nothing to tell.
  QFile::remove(config_);
  // Once the blocker is gone, the per-user folder is used again and the notice is cleared to
  // empty.
  EXPECT_EQ(TConfig::GetSettingsFileName(program, QString(), &notice),
            config_ + QStringLiteral("/Prog/Prog.ini"));
  EXPECT_TRUE(notice.isEmpty());
}

// A configuration folder on a read-only file system (root may write into
// any folder, so only a read-only mount shows this): the settings go beside
// the program and the user is told so, or that they cannot be saved.
TEST_F(SettingsPathTest, AReadOnlyConfigurationFolderIsNamedToTheUser) {
  ASSERT_TRUE(QDir().mkpath(config_));
  // Mounting needs privileges, so the test is skipped where the mount fails.
  if (::mount("tmpfs", QFile::encodeName(config_).constData(), "tmpfs", MS_RDONLY, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a read-only tmpfs here: " << std::strerror(errno);
  // The destructor detaches the mount even when an assertion leaves the test early.
  struct Unmount {
    QString path;
    ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
  } unmount{config_};
  const QString program = dir_.filePath(QStringLiteral("Prog"));
  QString notice;
  // The notice names both the refused folder <config>/Prog and the fallback file beside the
  // program.
  EXPECT_EQ(TConfig::GetSettingsFileName(program, QStringLiteral("x"), &notice),
            program + QStringLiteral(".ini"));
  EXPECT_TRUE(notice.contains(config_ + QStringLiteral("/Prog"))) << notice.toStdString();
  EXPECT_TRUE(notice.contains(QLatin1String("saved in ") + program + QStringLiteral(".ini")))
      << notice.toStdString();
  // Nothing was written into the read-only folder, and a write beside the
  // program works.
  EXPECT_TRUE(QDir(config_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  TConfig c(program + QStringLiteral(".ini"));
  EXPECT_TRUE(c.WriteComPort(2));
  EXPECT_TRUE(c.ProblemMessage().isEmpty());
}

}  // namespace

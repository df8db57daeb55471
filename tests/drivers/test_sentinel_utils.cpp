/*
 * Tests the sentinel text and unit helpers: device and baud names written into an out-parameter,
 * Celsius and Fahrenheit conversions of values and of differences, temperature text with its range
 * limits and dash and overflow marks, raw device readings, the decimal separator, and the
 * special-folder lookup. A fixture sets the separator and the unit, overflow and underflow texts
 * before each test, so the expected strings do not depend on the host locale or on an earlier
 * test. Only the separator is put back afterwards.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <ostream>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "tests/support/qstring_print_to.h"

namespace {

class SentinelUtilsTest : public ::testing::Test {
 protected:
  // The unit, overflow and underflow texts are globals that the formatters read; they are set here
  // and never restored.
  void SetUp() override {
    savedSeparator_ = NumberText::DecimalSeparator();
    NumberText::SetDecimalSeparator(QLatin1Char('.'));
    SentinelUtils::UnitCelsiusText = QStringLiteral("\u00B0C");
    SentinelUtils::UnitFahrenheitText = QStringLiteral("\u00B0F");
    SentinelUtils::OverflowText = QStringLiteral("O");
    SentinelUtils::UnderflowText = QStringLiteral("U");
  }
  void TearDown() override { NumberText::SetDecimalSeparator(savedSeparator_); }

  // The separator found before the test, which TearDown restores, including after the comma test.
  QChar savedSeparator_;
};

TEST_F(SentinelUtilsTest, Names) {
  // The index is the device type code. Codes 0 and 12, and 255 below, all give "?" and replace the
  // old text.
  const char* names[] = {"?",       "Argo",   "Argo-ratio", "Voduz1",   "Dunav1",     "Brio 2W", "Duna2Wv1",
                         "Fenn 2W", "Briov2", "Dunav2",     "Duna2Wv2", "Duna2W2Mv2", "?"};
  for (int code = 0; code <= 12; ++code) {
    QString s = QStringLiteral("old");
    SentinelUtils::DeviceTypeName(static_cast<std::uint8_t>(code), s);
    EXPECT_EQ(s, QLatin1String(names[code])) << code;
  }
  QString s = QStringLiteral("old");
  SentinelUtils::DeviceTypeName(255, s);
  EXPECT_EQ(s, QStringLiteral("?"));

  // Indexes 1 to 5 give 9600 to 115200. At 0, 6 and -1 the expected text is "old", so out-of-range
  // indexes leave the string untouched, unlike device names.
  const char* bauds[] = {"old", "9600", "19200", "38400", "57600", "115200", "old"};
  for (int index = 0; index <= 6; ++index) {
    QString b = QStringLiteral("old");
    SentinelUtils::BaudrateName(index, b);
    EXPECT_EQ(b, QLatin1String(bauds[index])) << index;
  }
  QString b = QStringLiteral("old");
  SentinelUtils::BaudrateName(-1, b);
  EXPECT_EQ(b, QStringLiteral("old"));
}

TEST_F(SentinelUtilsTest, Conversions) {
  // The Fahrenheit value is 9/5 of the Celsius value plus 32, so -40 maps to itself and 100 to
  // 212; with false the value passes through.
  EXPECT_FLOAT_EQ(SentinelUtils::CelsiusToUnit(true, -40.0f), -40.0f);
  EXPECT_FLOAT_EQ(SentinelUtils::CelsiusToUnit(true, 100.0f), 212.0f);
  EXPECT_FLOAT_EQ(SentinelUtils::CelsiusToUnit(false, 123.4f), 123.4f);
  EXPECT_FLOAT_EQ(SentinelUtils::UnitToCelsius(true, 212.0f), 100.0f);
  EXPECT_FLOAT_EQ(SentinelUtils::UnitToCelsius(false, 212.0f), 212.0f);
  // Differences drop the 32 offset, so a change of 10 in Celsius is 18 in Fahrenheit.
  EXPECT_FLOAT_EQ(SentinelUtils::DeltaCelsiusToUnit(true, 10.0f), 18.0f);
  EXPECT_FLOAT_EQ(SentinelUtils::DeltaUnitToCelsius(true, 18.0f), 10.0f);
  EXPECT_FLOAT_EQ(SentinelUtils::DeltaUnitToCelsius(false, 18.0f), 18.0f);
}

TEST_F(SentinelUtilsTest, FormatTemperature) {
  // Values from -100 to 3000 in Celsius format normally: one or two decimals below 1000, none from
  // 1000 up. Below or above that range the text is "-----", and 3176.9 gives the overflow text.
  // The limits apply to the Celsius value, so 3000 prints as 5432 in Fahrenheit.
  struct Case {
    bool fahrenheit;
    bool twoDecimals;
    float t;
    const char* expected;
  } cases[] = {
      {false, false, 25.0f, "25.0\u00B0C"},
      {false, true, 25.0f, "25.00\u00B0C"},
      {true, false, 25.0f, "77.0\u00B0F"},
      {false, false, 1000.0f, "1000\u00B0C"},
      {false, false, 999.99f, "1000.0\u00B0C"},  // the format is chosen on the unformatted value
      {false, false, -100.0f, "-100.0\u00B0C"},
      {false, false, -100.1f, "-----"},
      {false, false, 3000.0f, "3000\u00B0C"},
      {false, false, 3000.1f, "-----"},
      {false, false, 3176.9f, "O"},
      {true, false, 3000.0f, "5432\u00B0F"},
      {false, false, 5.0f, "5.0\u00B0C"},
      {false, false, 25.25f, "25.2\u00B0C"},  // halves to even
      {false, false, 25.75f, "25.8\u00B0C"},
      {false, false, -200.0f, "-----"},
      {false, false, NAN, "-----"},
  };
  for (const Case& c : cases) {
    QString s;
    // The order is unit flag, precision flag, output, then value, with the value last.
    SentinelUtils::FormatTemperature(c.fahrenheit, c.twoDecimals, s, c.t);
    EXPECT_EQ(s, QString::fromUtf8(c.expected)) << c.t;
  }
}

TEST_F(SentinelUtilsTest, FormatWithoutUnit) {
  // Kind picks which of the three unitless formatters a case goes through.
  enum Kind { NoUnit, One, Two };
  struct Case {
    Kind kind;
    bool fahrenheit;
    float t;
    const char* expected;
  } cases[] = {
      {NoUnit, false, -150.0f, "-150.0"}, {NoUnit, false, 3000.5f, "-----"}, {NoUnit, false, 1234.5f, "1234"},
      {NoUnit, true, 600.0f, "1112"},     {NoUnit, false, 0.05f, "0.1"},     {NoUnit, false, NAN, "-----"},
      {One, false, 1234.56f, "1234.6"},   {One, false, 3000.01f, "-----"},   {One, true, 0.0f, "32.0"},
      {Two, false, 1234.5f, "1234.50"},   {Two, false, -0.125f, "-0.12"},    {Two, false, 3000.0f, "3000.00"},
  };
  // NoUnit drops the decimal at 1234.5 but keeps it at -150. One and Two keep their decimals above
  // 1000, and Two gives 3000.00 at the limit.
  for (const Case& c : cases) {
    QString s;
    if (c.kind == NoUnit) SentinelUtils::FormatTemperatureNoUnit(c.fahrenheit, s, c.t);
    if (c.kind == One) SentinelUtils::FormatTemperatureOneDecimal(c.fahrenheit, s, c.t);
    if (c.kind == Two) SentinelUtils::FormatTemperatureTwoDecimals(c.fahrenheit, s, c.t);
    EXPECT_EQ(s, QLatin1String(c.expected)) << c.kind << " " << c.t;
  }
}

// A reading of 1250 in tenths is 25.0 and 0 is -100.0, so the text is raw/10 minus 100. With
// hundredths it is raw/100 minus 100, so 65535 gives 555.3, and 31001 in tenths passes the limit.
TEST_F(SentinelUtilsTest, FormatRawTemperature) {
  struct Case {
    std::uint16_t raw;
    bool fahrenheit;
    bool hundredths;
    const char* expected;
  } cases[] = {{1250, false, false, "25.0"}, {12500, false, true, "25.0"},  {0, false, false, "-100.0"},
               {1250, true, false, "77.0"},  {31000, false, false, "3000"}, {31001, false, false, "-----"},
               {65535, false, true, "555.3"}};
  for (const Case& c : cases) {
    QString s;
    SentinelUtils::FormatRawTemperature(c.raw, c.fahrenheit, c.hundredths, s);
    EXPECT_EQ(s, QLatin1String(c.expected)) << c.raw;
  }
}

TEST_F(SentinelUtilsTest, UsesTheProgramsSeparatorAndUnitTexts) {
  NumberText::SetDecimalSeparator(QLatin1Char(','));
  QString s;
  SentinelUtils::FormatTemperature(false, true, s, 25.5f);
  EXPECT_EQ(s, QStringLiteral("25,50\u00B0C"));
  // UnitSuffix writes only the unit text, replacing what the string held.
  SentinelUtils::UnitSuffix(true, s);
  EXPECT_EQ(s, QStringLiteral("\u00B0F"));
  SentinelUtils::UnitSuffix(false, s);
  EXPECT_EQ(s, QStringLiteral("\u00B0C"));
}

TEST_F(SentinelUtilsTest, SpecialFolderPath) {
  QTemporaryDir dir;
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  // Points the config home at a temporary subfolder so the app-data lookup resolves to a known
  // path.
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("cfg")).toLocal8Bit());
  QString path;
  EXPECT_TRUE(SentinelUtils::GetSpecialFolderPath(SentinelUtils::kCsidlAppData, path));
  EXPECT_EQ(path, dir.filePath(QStringLiteral("cfg")));
  // A folder the system cannot resolve: false, the path as it was.
  QString empty;
  EXPECT_FALSE(SentinelUtils::GetSpecialFolderPath(0x05, empty));
  EXPECT_TRUE(empty.isEmpty());
  QString kept = QStringLiteral("/kept");
  EXPECT_FALSE(SentinelUtils::GetSpecialFolderPath(0x05, kept));
  EXPECT_EQ(kept, QStringLiteral("/kept"));
  // Whether the variable was set decides between restoring its old value and unsetting it.
  if (had) {
    qputenv("XDG_CONFIG_HOME", old);
  } else {
    qunsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace

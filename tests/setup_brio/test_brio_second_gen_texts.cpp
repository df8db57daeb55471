/*
 * Checks the BrioSecondGenTexts caption helpers: the Vcc caption of each material row, the slope
 * caption and the service voltage hint. SeparatorGuard sets the decimal separator to a comma, so
 * the numbers format the same way on any machine. The slope caption is built both from numbers and
 * from text fields. An empty optional means the caption stays as it was, which happens for zero or
 * non-finite spans and for fields that are not whole numbers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "brio_first_gen_fixture.h"
#include "setup_brio/brio_second_gen_texts.h"

using brio_test::SeparatorGuard;

namespace {

TEST(BrioSecondGenTextsTest, MaterialRowCaptions) {
  // Row 0 runs from 6 V at column 0 to 15 V at column 9, in 1 V steps.
  EXPECT_EQ(BrioSecondGenTexts::MaterialRowCaption(0, 0), QStringLiteral("Vcc=6V"));
  EXPECT_EQ(BrioSecondGenTexts::MaterialRowCaption(0, 9), QStringLiteral("Vcc=15V"));
  // Row 1 starts 5 V higher, at 11 V, and ends at 20 V.
  EXPECT_EQ(BrioSecondGenTexts::MaterialRowCaption(1, 0), QStringLiteral("Vcc=11V"));
  EXPECT_EQ(BrioSecondGenTexts::MaterialRowCaption(1, 9), QStringLiteral("Vcc=20V"));
}

TEST(BrioSecondGenTextsTest, SlopeCaption) {
  SeparatorGuard guard{QLatin1Char(',')};
  const QString format = QString::fromLatin1(BrioSecondGenTexts::kSlopeFormat);
  const QString unit = QStringLiteral("\u00B0C");
  // The output span divided by the temperature span: 3500 / 350 gives 10,0 mV per degree, padded
  // to the format's width.
  EXPECT_EQ(BrioSecondGenTexts::SlopeCaption(format, 3500.0, 350.0, unit),
            QStringLiteral("Slope :     10,0 mV/\u00B0C"));
  // -100 / 3 gives -33,33, shown to one decimal as -33,3.
  EXPECT_EQ(BrioSecondGenTexts::SlopeCaption(format, -100.0, 3.0, QStringLiteral("\u00B0F")),
            QStringLiteral("Slope :    -33,3 mV/\u00B0F"));
  // A zero or non-finite span leaves the caption as it was.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(BrioSecondGenTexts::SlopeCaption(format, 3500.0, 0.0, unit));
  EXPECT_FALSE(BrioSecondGenTexts::SlopeCaption(format, 3500.0, -0.0, unit));
  EXPECT_FALSE(BrioSecondGenTexts::SlopeCaption(format, 3500.0, nan, unit));
  EXPECT_FALSE(BrioSecondGenTexts::SlopeCaption(format, inf, 10.0, unit));
  // 1e308 / 1e-308 overflows to infinity, so it is rejected like a zero span.
  EXPECT_FALSE(BrioSecondGenTexts::SlopeCaption(format, 1e308, 1e-308, unit));

  struct Case {
    const char* tMin;
    const char* tMax;
    const char* outMin;
    const char* outMax;
    const char* caption;  // nullptr: unchanged
  };
  // The second case has a span of 0 - 100 = -100 and an output span of 1000, which gives -10,0.
  // Spaces around a field are accepted.
  const Case cases[] = {
      {"0", "350", "0", "3500", "Slope :     10,0 mV/\u00B0C"},
      {" 100 ", "0", "0", "1000", "Slope :    -10,0 mV/\u00B0C"},
      {"0.0", "350", "0", "3500", nullptr},  // not a whole number
      {"0", "350", "", "3500", nullptr},
      {"5", "5", "0", "3500", nullptr},  // zero span
  };
  for (const Case& c : cases) {
    const auto caption = BrioSecondGenTexts::SlopeCaptionFromFields(
        format, QString::fromUtf8(c.tMin), QString::fromUtf8(c.tMax), QString::fromUtf8(c.outMin),
        QString::fromUtf8(c.outMax), unit);
    if (c.caption) {
      EXPECT_EQ(caption, QString::fromUtf8(c.caption)) << c.tMin << " " << c.tMax;
    } else {
      EXPECT_FALSE(caption) << c.tMin << " " << c.tMax;
    }
  }
}

TEST(BrioSecondGenTextsTest, VoltageForServiceHint) {
  const QString format = QString::fromLatin1(BrioSecondGenTexts::kVoltageForServiceFormat);
  EXPECT_EQ(BrioSecondGenTexts::VoltageForServiceHint(format, 5.0),
            QStringLiteral("At Vcc=5V the unit works in analog mode."));
  EXPECT_EQ(BrioSecondGenTexts::VoltageForServiceHint(format, 12.5),
            QStringLiteral("At Vcc=12V the unit works in analog mode."));  // halves to even
  // 29.6 is rounded to the nearest volt, 30.
  EXPECT_EQ(BrioSecondGenTexts::VoltageForServiceHint(format, 29.6),
            QStringLiteral("At Vcc=30V the unit works in analog mode."));
}

}  // namespace

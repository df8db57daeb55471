/*
 * Checks the number-text helpers against fixed tables of inputs. It covers rounding and truncation
 * to 64-bit integers, float-to-text in fixed, number, general and exponent forms, parsing of
 * floats and integers, and a printf-like Format with indexed and star arguments. Most calls pass
 * the separator explicitly, so their results do not depend on the process-wide decimal separator.
 * Tests that do use the process-wide separator save and restore it with SeparatorGuard. Failed
 * parses are detected by a sentinel left in the output variable, which shows that a failed call
 * leaves it unwritten.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "platform/number_text.h"
#include "tests/support/qstring_print_to.h"

namespace {

using FF = NumberText::FloatFormat;

// Restores the process-wide separator after a test that changes it.
class SeparatorGuard {
 public:
  // Captures the separator in force at construction, so a test must declare the guard before it
  // calls SetDecimalSeparator for the saved value to be the one it found.
  SeparatorGuard() : saved_(NumberText::DecimalSeparator()) {}
  // Restores the separator on scope exit, including when an ASSERT returns early from the test
  // body, so a failing test cannot leave a comma separator behind for later tests.
  ~SeparatorGuard() { NumberText::SetDecimalSeparator(saved_); }

 private:
  QChar saved_;
};

// Round uses ties-to-even: an exact .5 goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4,
// while 2.5000001 is past the tie and gives 3. NaN maps to 0, and values beyond the int64 range
// clamp to its max or min instead of overflowing. 4503599627370497 is 2^52 + 1, which is still
// exact as a double, so it must come back unchanged.
TEST(NumberText, RoundHalvesToEvenAndSaturates) {
  struct Case {
    double in;
    std::int64_t out;
  } cases[] = {{2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {-3.5, -4},
               {0.5, 0},
               {1.5, 2},
               {2.4999999, 2},
               {2.5000001, 3},
               {-0.4, 0},
               {32768.999, 32769},
               {4503599627370497.0, 4503599627370497},
               {std::nan(""), 0},
               {1e300, std::numeric_limits<std::int64_t>::max()},
               {-1e300, std::numeric_limits<std::int64_t>::min()}};
  for (const Case& c : cases) EXPECT_EQ(NumberText::Round(c.in), c.out) << c.in;
  // Trunc drops the fraction toward zero, so -2.9 gives -2 rather than -3, and NaN again gives 0.
  EXPECT_EQ(NumberText::Trunc(-2.9), -2);
  EXPECT_EQ(NumberText::Trunc(std::nan("")), 0);
}

// In Fixed form, precision caps the significant digits before the result is padded to the
// requested decimals: 123.456 at 4 significant digits is 123.5, which becomes 123.50. When the
// integer part alone needs more digits than precision, as 1234567 does at 6, the output switches
// to exponent form. Ties are decided on the stored binary value, and a negative value that rounds
// to zero prints without its sign. In General form, 0.001f widened to double shows the float's
// error within 15 significant digits.
TEST(NumberText, FloatToStrF) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    FF format;
    int precision;
    int digits;
    const char* expected;
  } cases[] = {
      // Fixed: `digits` decimals, `precision` significant digits at most.
      {1234.567, FF::Fixed, 6, 2, "1234.57"},
      {0.5, FF::Fixed, 6, 2, "0.50"},
      {123.456, FF::Fixed, 4, 2, "123.50"},
      {9.96, FF::Fixed, 6, 1, "10.0"},
      {0.0, FF::Fixed, 6, 2, "0.00"},
      {-0.001, FF::Fixed, 15, 2, "0.00"},
      {-12.25, FF::Fixed, 15, 1, "-12.2"},
      {0.125, FF::Fixed, 15, 2, "0.12"},  // an exact tie goes to even
      {0.375, FF::Fixed, 15, 2, "0.38"},
      {2.675, FF::Fixed, 15, 2, "2.67"},  // stored just below the tie
      {1.05, FF::Fixed, 15, 1, "1.1"},    // stored just above the tie
      {999999.4, FF::Fixed, 6, 0, "999999"},
      // More integer digits than the precision: exponent form.
      {1234567.0, FF::Fixed, 6, 2, "1.23457E06"},
      {999999.5, FF::Fixed, 6, 0, "1E6"},
      {1234.5, FF::Number, 15, 1, "1234.5"},
      // General: shortest form, 15 significant digits by default.
      {static_cast<double>(0.001f), FF::General, 15, 0, "0.00100000004749745"},
      {2.0, FF::General, 15, 0, "2"},
      {-50.0, FF::General, 15, 0, "-50"},
      {3000.0, FF::General, 15, 0, "3000"},
      {0.1, FF::General, 15, 0, "0.1"},
      {0.00001, FF::General, 15, 0, "0.00001"},
      {1.5e-7, FF::General, 15, 0, "1.5E-7"},
      {1e20, FF::General, 15, 0, "1E20"},
      {123456789012345678.0, FF::General, 15, 0, "1.23456789012346E17"},
      {0.0, FF::General, 15, 0, "0"},
      // Exponent: `precision` digits, signed exponent of at least `digits` digits.
      {1234.5, FF::Exponent, 5, 2, "1.2345E+03"},
      {-0.00012, FF::Exponent, 3, 0, "-1.20E-4"},
      {std::nan(""), FF::Fixed, 6, 2, "NAN"},
      {inf, FF::General, 15, 0, "INF"},
      {-inf, FF::Fixed, 6, 2, "-INF"},
  };
  // The separator is passed explicitly as '.', so these expectations hold whatever the
  // process-wide separator is.
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText::FloatToStrF(c.value, c.format, c.precision, c.digits, QLatin1Char('.')),
              QString::fromLatin1(c.expected))
        << c.value << " " << c.precision << " " << c.digits;
  }
}

// Only the program's own separator changes: SystemDecimalSeparator keeps reporting '.', and
// setting a null QChar falls back to '.' instead of leaving no separator. FloatToStrF, FloatToStr,
// FormatFixed and Format all pick up the comma when called without a separator argument. In the
// Format case, 20.25 with one decimal gives 20,2 by the tie-to-even rule.
TEST(NumberText, SeparatorIsTheProgramsOwn) {
  SeparatorGuard guard;
  EXPECT_EQ(NumberText::SystemDecimalSeparator(), QLatin1Char('.'));  // tests run under LC_ALL=C
  NumberText::SetDecimalSeparator(QLatin1Char(','));
  EXPECT_EQ(NumberText::FloatToStrF(0.5, FF::Fixed, 6, 2), QStringLiteral("0,50"));
  EXPECT_EQ(NumberText::FloatToStr(12.5), QStringLiteral("12,5"));
  EXPECT_EQ(NumberText::FormatFixed(-3.25, 3), QStringLiteral("-3,250"));
  EXPECT_EQ(NumberText::Format(QStringLiteral("%.1f%s"), {20.25, "\u00B0C"}), QStringLiteral("20,2\u00B0C"));
  EXPECT_EQ(NumberText::SystemDecimalSeparator(), QLatin1Char('.'));
  NumberText::SetDecimalSeparator(QChar());
  EXPECT_EQ(NumberText::DecimalSeparator(), QLatin1Char('.'));
}

// Unlike the Fixed form of FloatToStrF, FormatFixed writes every integer digit even for 1e20. With
// 0 decimals, 2.5 gives 2.
TEST(NumberText, FormatFixedNeverUsesExponentForm) {
  EXPECT_EQ(NumberText::FormatFixed(1e20, 1, QLatin1Char('.')), QStringLiteral("100000000000000000000.0"));
  EXPECT_EQ(NumberText::FormatFixed(0.0005, 3, QLatin1Char('.')), QStringLiteral("0.001"));
  EXPECT_EQ(NumberText::FormatFixed(2.5, 0, QLatin1Char('.')), QStringLiteral("2"));
}

// TryStrToFloat accepts '.' or ',' as the decimal mark, together with surrounding spaces, a sign,
// an exponent, and a missing integer or fraction part. Only one mark is allowed, so '1.234,5' and
// '1,2,3' are refused. Underflow such as 1e-999 yields 0. Overflow such as 1e999 fails, and so do
// nan, inf, hex, inner spaces, trailing text and a bare sign, mark or exponent letter.
TEST(NumberText, ParsesEitherSeparator) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},      {"1,5", true, 1.5},  {"  -0,950 ", true, -0.95}, {"1e3", true, 1000.0},
      {"1.5E-2", true, 0.015}, {".5", true, 0.5},   {"5.", true, 5.0},          {"+3", true, 3.0},
      {"1e-999", true, 0.0},   {"", false, 0},      {"  ", false, 0},           {"abc", false, 0},
      {"1.234,5", false, 0},   {"1,2,3", false, 0}, {"nan", false, 0},          {"inf", false, 0},
      {"1e", false, 0},        {"1e999", false, 0}, {"1 2", false, 0},          {"0x10", false, 0},
      {"-", false, 0},         {".", false, 0},     {"12abc", false, 0},        {"1e+", false, 0},
  };
  for (const Case& c : cases) {
    double v = -7.0;
    EXPECT_EQ(NumberText::TryStrToFloat(QString::fromLatin1(c.text), v), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -7.0) << c.text;
  }
  // StrToFloatDef returns the supplied default when the text does not parse.
  EXPECT_DOUBLE_EQ(NumberText::StrToFloatDef(QStringLiteral("x"), 10.0), 10.0);
}

// TryStrToInt takes decimal with an optional sign and surrounding spaces, or hex with a 0x, 0X or
// $ prefix. Hex is read as a 32-bit pattern, so $FFFFFFFF gives -1, while a ninth hex digit fails.
// Decimal outside the int32 range, such as 2147483648, fails instead of wrapping.
TEST(NumberText, ParsesIntegers) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"42", true, 42},
      {" -7 ", true, -7},
      {"0x10", true, 16},
      {"$1F", true, 31},
      {"0XfF", true, 255},
      {"+5", true, 5},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"$FFFFFFFF", true, -1},
      {"2147483648", false, 0},
      {"1.0", false, 0},
      {"", false, 0},
      {"abc", false, 0},
      {"12abc", false, 0},
      {"0x", false, 0},
      {"$123456789", false, 0},
      {"--1", false, 0},
  };
  for (const Case& c : cases) {
    int v = -99;
    EXPECT_EQ(NumberText::TryStrToInt(QString::fromLatin1(c.text), v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
  }
  // The int64 overload widens the range: 2147483648 and the int64 minimum parse, and one past the
  // int64 maximum fails.
  std::int64_t big = 0;
  EXPECT_TRUE(NumberText::TryStrToInt(QStringLiteral("2147483648"), big));
  EXPECT_EQ(big, 2147483648LL);
  EXPECT_TRUE(NumberText::TryStrToInt(QStringLiteral("-9223372036854775808"), big));
  EXPECT_EQ(big, std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(NumberText::TryStrToInt(QStringLiteral("9223372036854775808"), big));
  EXPECT_EQ(NumberText::StrToIntDef(QStringLiteral("x"), 3), 3);
}

// Format fills %-directives from a typed argument list. An index prefix such as %1: picks an
// argument by position, and later unindexed directives continue after it, which is why '%1:s %0:s
// %s' ends with b. A * takes a width or precision from the next argument. %u, %x and %p show an
// int as its unsigned 32-bit pattern, %f accepts an int, and %c takes a string's first character
// or an int's code. A directive with a missing or mismatched argument is copied as written but
// still uses up its argument, so in '%d %s' the %s gets x.
TEST(NumberText, Format) {
  const QChar dot = QLatin1Char('.');
  using A = NumberText::Arg;
  struct Case {
    const char* format;
    std::initializer_list<A> args;
    const char* expected;
  };
  const Case cases[] = {
      {"%3.1f", {25.0}, "25.0"},
      {"%3.1f", {5.0}, "5.0"},
      {"%6.1f|", {-5.0}, "  -5.0|"},
      {"%-6.1f|", {5.0}, "5.0   |"},
      {"%4.0f%s", {1000.0, "K"}, "1000K"},
      {"%.2f", {0.125}, "0.12"},
      {"%f", {2}, "2.00"},
      {"%d", {42}, "42"},
      {"%d", {-42}, "-42"},
      {"%2.2d", {5}, "05"},
      {"%.3d:%.2d:%.2d", {1, 2, 3}, "001:02:03"},
      {"%u", {-1}, "4294967295"},
      {"%x", {255}, "FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%4x|", {10}, "   A|"},
      {"%s", {"abc"}, "abc"},
      {"%.2s", {"abc"}, "ab"},
      {"%5s|", {"ab"}, "   ab|"},
      {"%%", {}, "%"},
      {"100%", {}, "100%"},
      {"50% done, %d left", {3}, "50% done, 3 left"},
      {"%0:s-%0:s", {"a"}, "a-a"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%*d|", {5, 42}, "   42|"},
      {"%.*f", {1, 2.25}, "2.2"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%g", {0.5}, "0.5"},
      {"%n", {1234.5}, "1234.50"},
      {"%p", {255}, "000000FF"},
      {"%c%c", {"xy", 65}, "xA"},
      // Directives that do not fit are shown as they stand.
      {"%d", {1.5}, "%d"},
      {"%d %s", {1.5, "x"}, "%d x"},
      {"%s", {5}, "%s"},
      {"%f", {"x"}, "%f"},
      {"%d", {}, "%d"},
      {"%s and %s", {"a"}, "a and %s"},
      {"%5:s", {"a"}, "%5:s"},
      {"%y", {1}, "%y"},
      {"%", {}, "%"},
      {"%-", {1}, "%-"},
      {"%3.", {1}, "%3."},
      {"%*d", {}, "%*d"},
      {"%*d", {"x", 1}, "%*d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText::Format(QString::fromUtf8(c.format), c.args, dot), QString::fromUtf8(c.expected))
        << c.format;
  }
}

// Huge widths, precisions and indexes, and misplaced ':' or '*', must not hang or grow without
// bound, so every output has to stay under 10000 characters.
TEST(NumberText, FormatSurvivesHostileFormatStrings) {
  const char* formats[] = {"%99999999999999999999d",
                           "%.99999999999f",
                           "%-*.*f",
                           "%999999:s",
                           "%:%:%:",
                           "%1:",
                           "%.-1f",
                           "%**d",
                           "%0:0:d",
                           "%*:d"};
  for (const char* f : formats) {
    const QString out = NumberText::Format(QString::fromLatin1(f), {1, 2.5, "t", -3}, QLatin1Char('.'));
    EXPECT_LT(out.size(), 10000) << f;
  }
}

}  // namespace

// With an explicit separator, TryStrToFloat accepts that separator and also '.', and under '.' it
// also accepts ','. A text carrying two marks, such as one U+066B followed later by '.', fails.
TEST(NumberText, ParsesTypedNumbersUnderTheProgramsSeparator) {
  struct Case {
    char16_t separator;
    const char16_t* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {u'.', u"0,95", true, 0.95},    {u',', u"0.95", true, 0.95},          {u',', u" 3,5 ", true, 3.5},
      {u'.', u"1.234,5", false, 0},   {u'\u066B', u"1\u066B5", true, 1.5},  // a separator of its own
      {u'\u066B', u"1.5", true, 1.5}, {u'\u066B', u"1\u066B5.2", false, 0}, {u'.', u"abc", false, 0},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    double v = -7.0;
    EXPECT_EQ(NumberText::TryStrToFloat(text, QChar(c.separator), v), c.ok) << text.toStdString();
    EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -7.0) << text.toStdString();
  }
}

// The ratio dialog's edits and calibration grid: both separators under
// either program separator; what is not a finite number is refused (and
// not mistaken for a value, as a -1e10 marker would be).
TEST(NumberText, ParseFloatTolerantUnderBothSeparators) {
  // The loop below changes the process-wide separator, so the guard restores the original value
  // when the test ends.
  SeparatorGuard guard;
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  // ParseFloatTolerant returns nullopt, not a sentinel, for empty, blank, non-numeric or
  // non-finite text, for exponents that overflow such as 1e400 or -1e309, and for mixed marks such
  // as '1,000.5'. By contrast, -1e10 is a real value and must come back as one. 4294967295 shows
  // that values beyond the int32 range are kept, and 1e-400 underflows to 0.
  const Case cases[] = {
      {"1.5", 1.5},       {"1,5", 1.5},     {" -710,25 ", -710.25}, {"4294967295", 4294967295.0},
      {"1e3", 1000.0},    {"-1e10", -1e10}, {"1e-400", 0.0},        {"", std::nullopt},
      {"  ", std::nullopt}, {"abc", std::nullopt}, {"nan", std::nullopt}, {"NaN", std::nullopt},
      {"inf", std::nullopt}, {"-Infinity", std::nullopt}, {"1e400", std::nullopt}, {"-1e309", std::nullopt},
      {"1.2.3", std::nullopt}, {"1,000.5", std::nullopt}, {"12abc", std::nullopt}, {"0x10", std::nullopt},
  };
  // Every case runs under both program separators, showing that the result does not depend on
  // which one is set.
  for (QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
    NumberText::SetDecimalSeparator(separator);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " under '" + char(separator.unicode()) + "'");
      EXPECT_EQ(NumberText::ParseFloatTolerant(QString::fromLatin1(c.text)), c.expected);
    }
  }
}

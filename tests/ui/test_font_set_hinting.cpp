// The font set a test runs in is drawn with the hinting its fontconfig file
// asks for: a set hinted in full, as a desktop may be set to, rounds every
// glyph's advance to whole pixels (a text may need a pixel more or less
// there); the others keep the fonts' own fractional advances. A full-hinting
// set whose hinting Qt ignored would only measure the others' widths again.

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <cmath>

TEST(FontSetHinting, GlyphAdvancesAreWholePixelsExactlyWhereTheSetHintsInFull) {
  const QString path = qEnvironmentVariable("FONTCONFIG_FILE");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "The font set " << path.toStdString() << " cannot be read.";
  const bool full = file.readAll().contains("<const>hintfull</const>");
  const QString text = QStringLiteral("[ mV ] : Temp min");
  for (const char* family : {"Arial", "sans-serif"}) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    qsizetype whole = 0;
    for (const QChar c : text) {
      const qreal advance = metrics.horizontalAdvance(c);
      if (advance == std::round(advance)) ++whole;
    }
    if (full)
      EXPECT_EQ(whole, text.size()) << family << " in " << path.toStdString();
    else
      EXPECT_LT(whole, text.size()) << family << " in " << path.toStdString();
  }
}

/*
 * Checks the delegate for a ten-item input/output mode list in two ways. First it checks the
 * static per-row answers: Tag, LineAbove and LineBelow. Then it paints every row into an image and
 * counts pixels. Render paints one row over a white image whose full rect is the style option.
 * GreenPixelsInLine and DarkColumnsFrom measure the separator line and the ink of the tag and the
 * item text.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStringListModel>
#include <QStyleOptionViewItem>

#include "setup_brio/brio_in_mode_delegate.h"

namespace {

TEST(BrioInModeDelegateTest, TagsAndSeparators) {
  // Rows 0 to 6 are tagged "<IN>", rows 7 and 8 "<OUT>", and row 9 has an empty tag.
  const char* const tags[] = {"<IN>", "<IN>", "<IN>", "<IN>", "<IN>", "<IN>", "<IN>", "<OUT>", "<OUT>", ""};
  for (int item = 0; item < 10; ++item) {
    EXPECT_EQ(TBrioInModeDelegate::Tag(item), QString::fromLatin1(tags[item])) << item;
    // A line is drawn above row 7, where the tags switch to "<OUT>", and above row 9, the untagged
    // last row; no row has a line below.
    EXPECT_EQ(TBrioInModeDelegate::LineAbove(item), item == 7 || item == 9) << item;
    EXPECT_FALSE(TBrioInModeDelegate::LineBelow(item)) << item;
  }
  // A row outside 0 to 9 gives a null QString in both directions.
  EXPECT_EQ(TBrioInModeDelegate::Tag(-1), QString());
  EXPECT_EQ(TBrioInModeDelegate::Tag(10), QString());
}

// Renders item `row` into a white 200 x 18 image.
QImage Render(const TBrioInModeDelegate& delegate, const QStringListModel& model, int row) {
  QImage image(200, 18, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.rect = image.rect();
  option.state = QStyle::State_Enabled;
  option.palette.setColor(QPalette::Text, Qt::black);
  delegate.paint(&painter, option, model.index(row));
  painter.end();
  return image;
}

int GreenPixelsInLine(const QImage& image, int y) {
  int n = 0;
  // Only exact (0,128,0) pixels count, so blended or antialiased pixels would lower the count.
  for (int x = 0; x < image.width(); ++x) n += QColor(image.pixel(x, y)) == QColor(0, 128, 0);
  return n;
}

// Columns at or right of `from` with a dark (text) pixel.
int DarkColumnsFrom(const QImage& image, int from) {
  int n = 0;
  for (int x = from; x < image.width(); ++x) {
    // Starts at y 1 so the separator row is skipped; a (0,128,0) pixel has qGray 16*128/32 = 64
    // and would otherwise count as dark.
    for (int y = 1; y < image.height(); ++y) {
      if (qGray(image.pixel(x, y)) < 128) {
        ++n;
        break;
      }
    }
  }
  return n;
}

TEST(BrioInModeDelegateTest, DrawsTheGreenLineAboveItemsSevenAndNine) {
  QStringList items;
  for (int i = 0; i < 10; ++i) items << QStringLiteral("mode %1").arg(i);
  const QStringListModel model(items);
  const TBrioInModeDelegate delegate;
  for (int row = 0; row < 10; ++row) {
    const QImage image = Render(delegate, model, row);
    const bool line = row == 7 || row == 9;
    // On rows 7 and 9 all 200 pixels of y 0 are green.
    EXPECT_EQ(GreenPixelsInLine(image, 0), line ? image.width() : 0) << row;
    // The separator is one pixel high.
    EXPECT_EQ(GreenPixelsInLine(image, 1), 0) << row;
    // The tag sits at the right, its last ink within the 4-pixel margin's reach.
    const int tagInk = DarkColumnsFrom(image, 150);
    // Row 9 has no tag, so nothing is drawn right of column 150.
    if (row == 9) {
      EXPECT_EQ(tagInk, 0) << row;
    } else {
      EXPECT_GT(tagInk, 0) << row;
      // No ink falls in the last kTagMargin columns.
      EXPECT_EQ(DarkColumnsFrom(image, image.width() - TBrioInModeDelegate::kTagMargin), 0) << row;
    }
    // Columns with ink left of column 150 belong to the item text, so there must be some.
    EXPECT_GT(DarkColumnsFrom(image, 0) - tagInk, 0) << row;  // the item text at the left
  }
}

}  // namespace

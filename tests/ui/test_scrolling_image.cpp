#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <random>

#include "ui/scrolling_image.h"

namespace {

// Writes pseudo-random pixels into columns x0 .. x1 - 1 of both images.
void Scribble(std::mt19937& rng, QImage& a, QImage& b, int x0, int x1) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = x0; x < x1; ++x) {
      const QRgb v = 0xFF000000u | (rng() & 0xFFFFFFu);
      a.setPixel(x, y, v);
      b.setPixel(x, y, v);
    }
}

// What a move means, done on a plain image: the columns right of the
// margin go left by `shift`.
void MovePlain(QImage& image, int margin, int shift) {
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::memmove(row + margin, row + margin + shift,
                 sizeof(QRgb) * static_cast<std::size_t>(image.width() - margin - shift));
  }
}

// Many moves of varied margins and shifts (the window reaches the block's
// end and returns to its start several times): after each, with the freed
// columns written anew, the picture equals a plain image moved pixel by
// pixel, and an 8-bit picture keeps step the same way.
TEST(ScrollingImage, MovesEqualPixelByPixelMoves) {
  constexpr int kW = 97, kH = 23;
  std::mt19937 rng(3);
  TScrollingImage moving;
  moving.Resize(QSize(kW, kH), QImage::Format_RGB32);
  QImage plain(kW, kH, QImage::Format_RGB32);
  Scribble(rng, moving.Writable(), plain, 0, kW);
  TScrollingImage marks;
  marks.Resize(QSize(kW, kH), QImage::Format_Alpha8);
  QImage plainMarks(kW, kH, QImage::Format_Alpha8);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const auto v = static_cast<uchar>(rng());
      marks.Writable().scanLine(y)[x] = v;
      plainMarks.scanLine(y)[x] = v;
    }
  for (int step = 0; step < 300; ++step) {
    const int margin = step % 3 == 0 ? 0 : 1 + static_cast<int>(rng() % 30);
    const int shift = 1 + static_cast<int>(rng() % (step % 5 == 0 ? 60 : 6));
    if (margin + shift >= kW) continue;
    moving.MoveLeft(margin, shift);
    MovePlain(plain, margin, shift);
    Scribble(rng, moving.Writable(), plain, kW - shift, kW);
    ASSERT_EQ(moving.Image(), plain) << "step " << step << ", margin " << margin << ", shift " << shift;

    marks.MoveLeft(margin, shift);
    for (int y = 0; y < kH; ++y) {
      uchar* row = plainMarks.scanLine(y);
      std::memmove(row + margin, row + margin + shift, static_cast<std::size_t>(kW - margin - shift));
      for (int x = kW - shift; x < kW; ++x) {
        const auto v = static_cast<uchar>(rng());
        row[x] = v;
        marks.Writable().scanLine(y)[x] = v;
      }
    }
    ASSERT_EQ(marks.Image(), plainMarks) << "step " << step;
  }
}

// A copy taken of the picture keeps what it showed while the picture moves
// and is drawn on, and outlives the picture (the sanitizer run reads it
// after its owner is gone).
TEST(ScrollingImage, ACopyKeepsItsPixelsAndOutlivesThePicture) {
  QImage copy, expected;
  {
    TScrollingImage moving;
    moving.Resize(QSize(40, 10), QImage::Format_RGB32);
    moving.Writable().fill(0xFF112233);
    copy = moving.Image();
    expected = copy.copy();
    for (int i = 0; i < 50; ++i) {
      moving.MoveLeft(5, 3);
      moving.Writable().fill(static_cast<QRgb>(0xFF000000u + static_cast<QRgb>(i)));
      EXPECT_EQ(copy, expected) << "move " << i;
      // The picture itself shows what was drawn last.
      EXPECT_EQ(moving.Image().pixel(20, 5), static_cast<QRgb>(0xFF000000u + static_cast<QRgb>(i)));
    }
    moving.Resize(QSize(8, 8), QImage::Format_RGB32);
  }
  EXPECT_EQ(copy, expected);
}

// Moves that leave nothing to move, and an empty picture, change nothing.
TEST(ScrollingImage, MovesOutsideTheWidthAndEmptyPicturesChangeNothing) {
  TScrollingImage moving;
  moving.Resize(QSize(10, 4), QImage::Format_RGB32);
  QImage& picture = moving.Writable();
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 4; ++y) picture.setPixel(x, y, 0xFF000000u + static_cast<QRgb>(x));
  const QImage before = moving.Image().copy();
  for (const auto& [margin, shift] : {std::pair{0, 0}, {3, -1}, {0, 10}, {4, 6}, {9, 1}, {-1, 2}}) {
    moving.MoveLeft(margin, shift);
    EXPECT_EQ(moving.Image(), before) << margin << " " << shift;
  }
  TScrollingImage empty;
  empty.Resize(QSize(0, 5), QImage::Format_RGB32);
  empty.MoveLeft(0, 1);
  EXPECT_TRUE(empty.Image().isNull());
  EXPECT_TRUE(empty.Writable().isNull());
}

}  // namespace

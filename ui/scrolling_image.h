#pragma once

#include <QImage>
#include <QSize>
#include <memory>
#include <vector>

// An image whose columns right of a fixed margin move left as a whole, most
// often without moving a pixel: the image is a window into a block of memory
// twice its width, and a move steps the window right, copying only the
// margin along. When the window reaches the block's end the picture moves
// back to the block's start once.
//
// Copies of Image() behave as images of their own: every QImage over the
// block keeps it alive, and an image shared with a copy goes to a block of
// its own before it is written again, so a copy never sees later changes.
class TScrollingImage {
 public:
  // A new picture of `size`, its pixels undefined; an empty size gives a
  // null image.
  void Resize(QSize size, QImage::Format format);
  const QImage& Image() const { return view_; }
  // The picture to draw into, shared with no copy.
  QImage& Writable();
  // Columns margin + shift .. width - 1 move to margin .. width - shift - 1;
  // those left of the margin stay; the last `shift` columns are undefined.
  // Nothing moves unless 0 < shift and margin + shift < width.
  void MoveLeft(int margin, int shift);

 private:
  using TBlock = std::shared_ptr<std::vector<uchar>>;
  void Bind();
  // Copies the picture into a new block, at its start.
  void Rehome();

  TBlock block_;
  QImage view_;
  QImage::Format format_ = QImage::Format_Invalid;
  int width_ = 0, height_ = 0, blockWidth_ = 0, bytesPerPixel_ = 0, origin_ = 0;
  qsizetype stride_ = 0;
};

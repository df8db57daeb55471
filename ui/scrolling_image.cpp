#include "ui/scrolling_image.h"

#include <algorithm>
#include <cstring>

void TScrollingImage::Resize(QSize size, QImage::Format format) {
  format_ = format;
  width_ = std::max(size.width(), 0);
  height_ = std::max(size.height(), 0);
  origin_ = 0;
  if (width_ == 0 || height_ == 0) {
    view_ = QImage();
    block_.reset();
    return;
  }
  bytesPerPixel_ = QImage::toPixelFormat(format).bitsPerPixel() / 8;
  blockWidth_ = 2 * width_;
  // Scan lines start on 4-byte boundaries, as QImage wants them.
  stride_ = (static_cast<qsizetype>(blockWidth_) * bytesPerPixel_ + 3) / 4 * 4;
  block_ = std::make_shared<std::vector<uchar>>(static_cast<std::size_t>(stride_ * height_));
  Bind();
}

void TScrollingImage::Bind() {
  // Each image over the block holds a reference to it, released by Qt when
  // the last copy of that image goes.
  auto* keep = new TBlock(block_);
  view_ = QImage(
      block_->data() + static_cast<qsizetype>(origin_) * bytesPerPixel_, width_, height_, stride_, format_,
      [](void* info) { delete static_cast<TBlock*>(info); }, keep);
}

void TScrollingImage::Rehome() {
  const TBlock old = block_;
  const uchar* from = old->data() + static_cast<qsizetype>(origin_) * bytesPerPixel_;
  block_ = std::make_shared<std::vector<uchar>>(old->size());
  const std::size_t row = static_cast<std::size_t>(width_) * static_cast<std::size_t>(bytesPerPixel_);
  for (int y = 0; y < height_; ++y) std::memcpy(block_->data() + stride_ * y, from + stride_ * y, row);
  origin_ = 0;
  Bind();
}

QImage& TScrollingImage::Writable() {
  // A copy handed out earlier still refers to this block.
  if (block_ && !view_.isDetached()) Rehome();
  return view_;
}

void TScrollingImage::MoveLeft(int margin, int shift) {
  if (!block_ || shift <= 0 || margin < 0 || margin + shift >= width_) return;
  Writable();
  uchar* const base = block_->data();
  const std::size_t px = static_cast<std::size_t>(bytesPerPixel_);
  const std::size_t kept = static_cast<std::size_t>(margin) * px;
  if (origin_ + shift + width_ <= blockWidth_) {
    // The window steps right; the margin goes along with it.
    for (int y = 0; y < height_; ++y) {
      uchar* row = base + stride_ * y + static_cast<std::size_t>(origin_) * px;
      std::memmove(row + static_cast<std::size_t>(shift) * px, row, kept);
    }
    origin_ += shift;
  } else {
    // The window is at the block's end: the picture goes back to its start.
    const std::size_t moved = static_cast<std::size_t>(width_ - margin - shift) * px;
    for (int y = 0; y < height_; ++y) {
      uchar* row = base + stride_ * y;
      const uchar* from = row + static_cast<std::size_t>(origin_) * px;
      std::memmove(row, from, kept);
      std::memmove(row + kept, from + kept + static_cast<std::size_t>(shift) * px, moved);
    }
    origin_ = 0;
  }
  Bind();
}

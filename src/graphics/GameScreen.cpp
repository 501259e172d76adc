// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphics/GameScreen.h"

#include <QRegion>
#include <algorithm>
#include <cmath>

#include "platform/PictureBox.h"
#include "platform/gdiSurfaces.h"
#include "platform/gdiTransfers.h"

namespace {

// Above this device pixel ratio the field is composed at twice the density (and brought to the
// screen's own density with smooth filtering where that is not 2).
constexpr qreal kPlainRatio = 1;

// A frame goes to the window in one repaint of a region, whose every rectangle costs a clip, a
// copy into the backing store and a transfer to the X server: about this many pixels' worth each
// (measured in a real window). Rectangles are joined while joining wastes less than that.
constexpr int kMostRepaintRects = 16;
constexpr int64_t kRepaintOverheadPixels = 3000;

// Halves go to the even neighbour, as every position of the game does.
int16_t roundHalfEven(double value) {
  return static_cast<int16_t>(std::nearbyint(value));
}

}  // namespace

void GameScreen::load(PictureBox& front, PictureBox& PicBuffer, const std::string& backImgFile) {
  mFront = &front;
  mBuffer = &PicBuffer;
  mWidth = roundHalfEven(front.ScaleWidth());
  mHeight = roundHalfEven(front.ScaleHeight());
  mDensity = front.devicePixelRatioF() > kPlainRatio ? 2 : 1;
  front.setDensity(mDensity);
  PicBuffer.setDensity(mDensity);
  mBackground.load(backImgFile, mWidth, mHeight, mDensity);
  mBackground.ReleasePicture1x();  // restored from its twin alone, where it has one
  // The buffer starts with a picture of its own, which the front takes over at the first frame,
  // and the front has never been shown from it: the first clear and the first frame are whole.
  mTookOverBuffer = false;
  mInk.clear();
  mDrawn.clear();
  mDrawn.add(fieldRect(0, 0, mWidth, mHeight));
  mChanged = mDrawn;
}

int32_t GameScreen::canvas() {
  if (!mTookOverBuffer) {
    mTookOverBuffer = true;
    // What the buffer's first picture holds shows where nothing is drawn over it.
    gdi::BitBlt(mFront->hDC(), 0, 0, mDensity * mWidth, mDensity * mHeight, mBuffer->hDC(), 0, 0,
                gdi::SRCCOPY);
  }
  return mFront->hDC();
}

QRect GameScreen::fieldRect(int x, int y, int width, int height) const {
  return QRect(x, y, width, height) & QRect(0, 0, mWidth, mHeight);
}

void GameScreen::blit(int32_t dst, const QRect& to, QPoint from, int32_t source, int32_t source2x,
                      bool useTwin, uint32_t rop) const {
  if (mDensity == 1) {
    gdi::BitBlt(dst, to.x(), to.y(), to.width(), to.height(), source, from.x(), from.y(), rop);
    return;
  }
  const int x = 2 * to.x(), y = 2 * to.y(), width = 2 * to.width(), height = 2 * to.height();
  if (useTwin)
    gdi::BitBlt(dst, x, y, width, height, source2x, 2 * from.x(), 2 * from.y(), rop);
  else
    gdi::BitBltDoubled(dst, x, y, width, height, source, 2 * from.x(), 2 * from.y(), rop);
}

void GameScreen::draw(const MemoryDC& sprite, const MemoryDC& mask, int16_t x, int16_t y) {
  if (!mBuffer) return;
  // Each transfer at its own source's size; the front's context is asked for afresh each time.
  // Where it lies counts even when its picture is missing, except that a pair of one size counts
  // only where it changes a pixel (a missing picture changes none).
  const int32_t dst = canvas();
  const bool twins = MemoryDC::TwinsDrawn(sprite, mask);
  const QRect maskArea(x, y, mask.Xsize(), mask.Ysize());
  const QRect spriteArea(x, y, sprite.Xsize(), sprite.Ysize());
  const int d = mDensity;
  const int32_t spriteDC = d == 1 ? sprite.HDC() : sprite.HDC2x();
  const int32_t maskDC = d == 1 ? mask.HDC() : mask.HDC2x();
  if (maskArea == spriteArea && (d == 1 || twins) && spriteDC > 0 && maskDC > 0) {
    // A sprite and its mask of one size: only where they change anything is drawn, restored at
    // the next clear and repainted (a bird fills about a quarter of its picture).
    const QRect ink = inkOf(spriteDC, maskDC, d * maskArea.width(), d * maskArea.height());
    if (ink.isEmpty()) return;
    gdi::MaskedBlt(dst, d * x + ink.x(), d * y + ink.y(), ink.width(), ink.height(), spriteDC,
                   maskDC, ink.x(), ink.y());
    // In field pixels, a half pixel of the dense field counting as a whole one.
    const int left = ink.left() / d, top = ink.top() / d;
    const QRect area =
        fieldRect(x + left, y + top, (ink.right() + d) / d - left, (ink.bottom() + d) / d - top);
    mDrawn.add(area);
    mChanged.add(area);
    return;
  }
  blit(dst, maskArea, QPoint(0, 0), mask.HDC(), mask.HDC2x(), twins, gdi::SRCAND);
  blit(dst, spriteArea, QPoint(0, 0), sprite.HDC(), sprite.HDC2x(), twins, gdi::SRCPAINT);
  for (const QRect& area : {maskArea, spriteArea}) {
    mDrawn.add(fieldRect(area.x(), area.y(), area.width(), area.height()));
    mChanged.add(fieldRect(area.x(), area.y(), area.width(), area.height()));
  }
}

QRect GameScreen::inkOf(int32_t sprite, int32_t mask, int width, int height) {
  const QSize block(width, height);
  for (const Ink& ink : mInk)
    if (ink.sprite == sprite && ink.mask == mask && ink.block == block) return ink.box;
  // Each picture is read through a copy over a neutral block (white under the mask, black under
  // the sprite), so that it stays as it is held and a picture smaller than the block changes
  // nothing beyond itself.
  const auto copyOf = [block](int32_t picture, uint32_t neutral) {
    std::vector<uint32_t> pixels;
    const int32_t scratch = gdi::CreateCompatibleDC(0);
    const int32_t bitmap = gdi::CreateBitmap(block.width(), block.height(), neutral);
    gdi::SelectObject(scratch, bitmap);
    gdi::BitBlt(scratch, 0, 0, block.width(), block.height(), picture, 0, 0, gdi::SRCCOPY);
    if (const gdi::Surface* surface = gdi::SurfaceOf(scratch))
      if (surface->width == block.width() && surface->height == block.height())
        pixels = surface->pixels;
    gdi::DeleteDC(scratch);
    gdi::DeleteObject(bitmap);
    return pixels;
  };
  constexpr uint32_t kColour = 0xFFFFFF;
  const std::vector<uint32_t> maskPixels = copyOf(mask, kColour);
  const std::vector<uint32_t> spritePixels = copyOf(sprite, 0);
  QRect box(0, 0, width, height);  // all of it when the pictures cannot be read
  if (!maskPixels.empty() && !spritePixels.empty()) {
    int left = width, top = height, right = -1, bottom = -1;
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        const size_t i =
            static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
        if ((maskPixels[i] & kColour) == kColour && (spritePixels[i] & kColour) == 0) continue;
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = row;
      }
    box = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
  }
  mInk.push_back({sprite, mask, block, box});
  return box;
}

void GameScreen::drawBuffer() {
  if (!mFront || !mBuffer) return;
  canvas();
  // After a move to a screen of another density the whole field is shown afresh.
  const qreal ratio = mFront->devicePixelRatioF();
  if (ratio != mShownRatio) {
    mShownRatio = ratio;
    mChanged.add(fieldRect(0, 0, mWidth, mHeight));
  }
  mChanged.coalesce(kMostRepaintRects, kRepaintOverheadPixels);
  // The frame was composed on the front itself: a widget shows its pixels only from its paint
  // event, so what changed is repainted now, in one go, straight from there.
  QRegion changed;
  for (const QRect& area : mChanged) changed += area;
  mFront->Refresh(changed);
  mRepainted = mChanged;
  mChanged.clear();
}

void GameScreen::clearBuffer() {
  if (!mBuffer) return;
  const int32_t dst = canvas();
  // Outside what was drawn the field already holds the background. Sprites overlap: each pixel
  // of what they covered is restored once.
  QRegion drawn;
  for (const QRect& area : mDrawn) drawn += area;
  for (const QRect& area : drawn)
    blit(dst, area, area.topLeft(), mBackground.HDC(), mBackground.HDC2x(), mBackground.HDC2x() > 0,
         gdi::SRCCOPY);
  mChanged.add(mDrawn);
  mDrawn.clear();
}

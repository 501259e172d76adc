#include "graphics/GameScreen.h"

#include <cmath>

#include "platform/PictureBox.h"
#include "platform/gdi.h"

namespace {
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
  mBackground.load(backImgFile, mWidth, mHeight);
}

void GameScreen::draw(const MemoryDC& sprite, const MemoryDC& mask, int16_t x, int16_t y) {
  if (!mBuffer) return;
  // Each transfer at its own source's size; the buffer's context is asked for afresh each time.
  gdi::BitBlt(mBuffer->hDC(), x, y, mask.Xsize(), mask.Ysize(), mask.HDC(), 0, 0, gdi::SRCAND);
  gdi::BitBlt(mBuffer->hDC(), x, y, sprite.Xsize(), sprite.Ysize(), sprite.HDC(), 0, 0,
              gdi::SRCPAINT);
}

void GameScreen::drawBuffer() {
  if (!mFront || !mBuffer) return;
  gdi::BitBlt(mFront->hDC(), 0, 0, mWidth, mHeight, mBuffer->hDC(), 0, 0, gdi::SRCCOPY);
  // A widget shows its pixels only from its paint event: repaint the field now.
  mFront->Refresh();
}

void GameScreen::clearBuffer() {
  if (!mBuffer) return;
  gdi::BitBlt(mBuffer->hDC(), 0, 0, mWidth, mHeight, mBackground.HDC(), 0, 0, gdi::SRCCOPY);
}

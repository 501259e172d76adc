// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The play-field compositor: the background is copied into the hidden back buffer, sprites are
// drawn onto it through their masks, and the finished frame is copied onto the visible field.
//
// A frame costs what it changes: the compositor remembers where it drew into the back buffer since
// the last clear (restored from the background at the next clear) and where the buffer changed
// since the frame was last shown (copied to the front and repainted, nothing else). On a screen of
// a device pixel ratio of 1.5 or more the field is composed at twice the density, from the
// twice-sized pictures where a picture and its mask both have them; every position and size stays
// in the field's own pixels.

#include <QRect>
#include <cstdint>
#include <string>

#include "graphics/MemoryDC.h"
#include "graphics/RectSet.h"

class PictureBox;

class GameScreen {
 public:
  void load(PictureBox& front, PictureBox& PicBuffer, const std::string& backImgFile);
  // The mask with AND at its own size, then the sprite with OR at its own size, at (x, y).
  void draw(const MemoryDC& sprite, const MemoryDC& mask, int16_t x, int16_t y);
  void drawBuffer();
  void clearBuffer();

  const MemoryDC& background() const { return mBackground; }
  // Surface pixels per field pixel, fixed at load: 1, or 2 on a dense screen. The game loads its
  // pictures at this density.
  int Density() const { return mDensity; }
  // Where the last drawBuffer repainted the front, in field pixels.
  const RectSet& Repainted() const { return mRepainted; }

 private:
  QRect fieldRect(int x, int y, int width, int height) const;
  // A transfer at the field's density: a 1x source is doubled unless its twice-sized twin is used.
  // `to` is in field pixels; the source is read from `from` on, in the 1x source's pixels.
  void blit(int32_t dst, const QRect& to, QPoint from, int32_t source, int32_t source2x,
            bool useTwin, uint32_t rop) const;

  MemoryDC mBackground;
  int16_t mWidth = 0;
  int16_t mHeight = 0;
  PictureBox* mBuffer = nullptr;
  PictureBox* mFront = nullptr;
  int mDensity = 1;
  qreal mShownRatio = 0;  // the front's device pixel ratio at the last drawBuffer
  RectSet mDrawn;         // drawn into the buffer since the last clearBuffer
  RectSet mChanged;       // changed in the buffer since the last drawBuffer
  RectSet mRepainted;
};

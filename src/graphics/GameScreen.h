// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The play-field compositor: the frame is composed on the visible field's own surface (the
// background restored, sprites drawn through their masks) and the part that changed is repainted
// from there, so each changed pixel is copied once after composing, into the window's backing
// store. The hidden back buffer only lends its first picture, taken over by the first frame where
// the background does not cover the field. Nothing paints the field between a clear and the
// drawBuffer that ends the frame: both run within one tick of the event loop.
//
// A frame costs what it changes: the compositor remembers where it drew since the last clear
// (restored from the background at the next clear) and where the field changed since the frame
// was last shown (repainted, nothing else). On a screen of any device pixel ratio above 1 the
// field is composed at twice the density, from the twice-sized pictures where a picture and its
// mask both have them, and the field brings it to the screen's density; every position and size
// stays in the field's own pixels.

#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/MemoryDC.h"
#include "graphics/RectSet.h"

class PictureBox;

class GameScreen {
 public:
  void load(PictureBox& front, PictureBox& PicBuffer, const std::string& backImgFile);
  // The mask with AND at its own size, then the sprite with OR at its own size, at (x, y).
  void draw(const MemoryDC& sprite, const MemoryDC& mask, int16_t x, int16_t y);
  // Shows what changed since the last drawBuffer: one repaint of that region.
  void drawBuffer();
  // Restores the background where the last frame drew.
  void clearBuffer();

  const MemoryDC& background() const { return mBackground; }
  // Surface pixels per field pixel, fixed at load: 1, or 2 on a screen of a ratio above 1. The game
  // loads its pictures at this density.
  int Density() const { return mDensity; }
  // Where the last drawBuffer repainted the front, in field pixels.
  const RectSet& Repainted() const { return mRepainted; }

 private:
  // The context frames are composed in: the front's, once it has taken over the buffer's picture.
  int32_t canvas();
  QRect fieldRect(int x, int y, int width, int height) const;
  // A transfer at the field's density: a 1x source is doubled unless its twice-sized twin is used.
  // `to` is in field pixels; the source is read from `from` on, in the 1x source's pixels.
  void blit(int32_t dst, const QRect& to, QPoint from, int32_t source, int32_t source2x,
            bool useTwin, uint32_t rop) const;
  // The part of a width x height block, in the pictures' own pixels from their top-left corner,
  // where drawing the sprite through its mask changes anything: where the mask is not white or
  // the sprite not black. Outside it the AND and the OR leave every pixel as it is. Worked out
  // once for each pair of contexts: a context keeps its picture, and handles are never reused.
  QRect inkOf(int32_t sprite, int32_t mask, int width, int height);

  MemoryDC mBackground;
  int16_t mWidth = 0;
  int16_t mHeight = 0;
  PictureBox* mBuffer = nullptr;
  PictureBox* mFront = nullptr;
  int mDensity = 1;
  bool mTookOverBuffer = false;
  qreal mShownRatio = 0;  // the front's device pixel ratio at the last drawBuffer
  RectSet mDrawn;         // drawn into the buffer since the last clearBuffer
  RectSet mChanged;       // changed in the buffer since the last drawBuffer
  RectSet mRepainted;
  struct Ink {
    int32_t sprite, mask;
    QSize block;
    QRect box;
  };
  std::vector<Ink> mInk;
};

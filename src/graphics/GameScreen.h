#pragma once
// The play-field compositor: the background is copied into the hidden back buffer, sprites are
// drawn onto it through their masks, and the finished frame is copied onto the visible field.

#include <cstdint>
#include <string>

#include "graphics/MemoryDC.h"

class PictureBox;

class GameScreen {
 public:
  void load(PictureBox& front, PictureBox& PicBuffer, const std::string& backImgFile);
  // The mask with AND at its own size, then the sprite with OR at its own size, at (x, y).
  void draw(const MemoryDC& sprite, const MemoryDC& mask, int16_t x, int16_t y);
  void drawBuffer();
  void clearBuffer();

  const MemoryDC& background() const { return mBackground; }

 private:
  MemoryDC mBackground;
  int16_t mWidth = 0;
  int16_t mHeight = 0;
  PictureBox* mBuffer = nullptr;
  PictureBox* mFront = nullptr;
};

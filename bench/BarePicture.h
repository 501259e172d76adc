// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 600 x 400 picture that the bare reference window shows, and the pixels by which the
// benchmarks recognise it on the screen.

#include <cstdint>

#include "RealProgram.h"

constexpr int kBarePictureWidth = 600;
constexpr int kBarePictureHeight = 400;

// 0xRRGGBB at (x, y): gradients that make every place of the picture tell itself apart.
constexpr uint32_t BarePixel(int x, int y) {
  return (static_cast<uint32_t>((x * 7) & 0xFF) << 16) |
         (static_cast<uint32_t>((y * 5) & 0xFF) << 8) | static_cast<uint32_t>((x + 2 * y) & 0xFF);
}

// Every seventh pixel of every seventh row, starting at one that is nowhere else in the picture.
inline PixelPattern BarePicturePattern() {
  PixelPattern pattern;
  pattern.pixels.push_back({37, 23, BarePixel(37, 23)});
  for (int y = 0; y < kBarePictureHeight; y += 7)
    for (int x = 0; x < kBarePictureWidth; x += 7)
      pattern.pixels.push_back({x, y, BarePixel(x, y)});
  return pattern;
}

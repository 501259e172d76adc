// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a bitmap holds its pixels: shared by gdiSurfaces.cpp, gdiBitmapFile.cpp and
// gdiTransfers.cpp, and by nothing outside them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdiSurfaces.h"

namespace gdi::detail {

constexpr uint32_t kOpaque = 0xFF000000u;

// Far beyond any picture of the game, and small enough that width * height * 4 fits easily.
constexpr int64_t kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t{1} << 26;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A picture whose every pixel is black or white: one bit a pixel, set for white, the leftmost
// pixel in the lowest bit, each row starting at a byte of its own.
struct MonoSurface {
  int width = 0;
  int height = 0;
  size_t stride = 0;  // bytes a row
  std::vector<uint8_t> bits;

  // All black, or all white, at that size.
  static MonoSurface Filled(int w, int h, bool white) {
    MonoSurface mono;
    mono.width = w;
    mono.height = h;
    mono.stride = (static_cast<size_t>(w) + 7) / 8;
    mono.bits.assign(mono.stride * static_cast<size_t>(h), white ? 0xFF : 0);
    return mono;
  }

  bool operator==(const MonoSurface&) const = default;
};

// A picture that is black outside one rectangle (a sprite on its black ground): only the
// rectangle's pixels are held, at (left, top) of a width x height picture.
struct CroppedSurface {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  Surface box;

  bool operator==(const CroppedSurface& other) const {
    return width == other.width && height == other.height && left == other.left &&
           top == other.top && box.width == other.box.width && box.height == other.box.height &&
           box.pixels == other.box.pixels;
  }
};

// A bitmap holds its pixels in one of three forms; each may be shared with other bitmaps loaded
// from the same file, as nothing draws into a loaded picture. Drawing into one, or handing out its
// pixels for writing, gives it 32-bit pixels of its own first.
struct Bitmap {
  std::shared_ptr<Surface> full;                  // the pixels, unless held in a leaner form
  std::shared_ptr<const MonoSurface> mono;        // the pixels of a black and white picture
  std::shared_ptr<const CroppedSurface> cropped;  // the pixels of a picture on black
  HDC selectedIn = 0;                             // the context that holds it, or 0
  bool deleteLater = false;                       // DeleteObject came while it was selected
};

// A bitmap's pixels as they are held, for reading: any form, shared or not, left as it is.
struct PixelsView {
  const Surface* full = nullptr;
  const MonoSurface* mono = nullptr;
  const CroppedSurface* cropped = nullptr;
  int width = 0;
  int height = 0;
};

inline PixelsView viewOf(const Bitmap& bitmap) {
  if (bitmap.mono)
    return {nullptr, bitmap.mono.get(), nullptr, bitmap.mono->width, bitmap.mono->height};
  if (bitmap.cropped)
    return {nullptr, nullptr, bitmap.cropped.get(), bitmap.cropped->width, bitmap.cropped->height};
  return {bitmap.full.get(), nullptr, nullptr, bitmap.full->width, bitmap.full->height};
}

// False for a size no bitmap may have.
bool validSize(int width, int height);
// A new handle for the bitmap.
HBITMAP addBitmap(Bitmap&& bitmap);
HBITMAP addBitmap(Surface&& surface);
// The bitmap selected into a device context, or nullptr.
Bitmap* selectedBitmap(HDC hdc);
// The bitmap's pixels as a 32-bit surface that no other bitmap sees.
Surface& ownSurface(Bitmap& bitmap);

// The lean forms a loaded picture may take.
bool blackAndWhite(const Surface& surface);
MonoSurface narrow(const Surface& surface);

// A rectangle outside which every pixel is black, or nullopt when it covers nearly the whole
// picture (holding it cropped would save little).
struct Box {
  int left, top, width, height;
};
std::optional<Box> blackBorders(const Surface& surface);

CroppedSurface crop(const Surface& surface, const Box& box);

}  // namespace gdi::detail

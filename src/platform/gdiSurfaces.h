// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our stand-in for the platform's device contexts and bitmaps: 32-bit pixel surfaces in memory
// (or leaner forms of them), addressed through small integer handles.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi {

using HDC = int32_t;
using HGDIOBJ = int32_t;
using HBITMAP = int32_t;

// A picture in memory: rows top to bottom, one 0xFFRRGGBB word per pixel (the top byte is always
// 0xFF, so a QImage::Format_RGB32 can wrap the pixels as they are).
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// A device context compatible with the screen (hdc is ignored; pass 0). Returns 0 on failure.
HDC CreateCompatibleDC(HDC hdc);
// Makes the bitmap the surface of the device context; returns the previously selected bitmap or 0.
// A bitmap is selected into one context at a time; a deleted one cannot be selected again.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Deletes a bitmap; one that is still selected into a device context stays usable through it and
// is freed when that context is deleted or lets go of it.
int DeleteObject(HGDIOBJ object);
// Deletes a device context; returns nonzero on success.
int DeleteDC(HDC hdc);

// A new bitmap of the given size filled with one colour (0xRRGGBB); 0 on failure. A black or
// white one is held in one bit a pixel until something draws into it.
HBITMAP CreateBitmap(int width, int height, uint32_t colour = 0);
// A new bitmap holding the context's picture doubled pixel by pixel, in the picture's own form
// (a one-bit picture stays one bit); the picture is only read. 0 on failure.
HBITMAP CreateDoubledBitmap(HDC src);
// A new bitmap holding a copy of the given pixels (0xAARRGGBB or 0x00RRGGBB; the top byte is
// replaced by 0xFF).
HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* pixels);

// A read-only look at the picture selected into a device context, in whatever form it is held:
// for size checks and for reading pixels. Reading through it never gives the picture pixels of
// its own, so a one-bit or shared picture stays so. Valid until the picture is drawn into,
// deselected or deleted.
namespace detail {
struct Bitmap;
}
class SurfaceView {
 public:
  bool valid() const { return mBitmap != nullptr; }
  int width() const;
  int height() const;
  // The pixel at (x, y) as 0xFFRRGGBB; 0 outside the picture or without one.
  uint32_t pixel(int x, int y) const;

 private:
  explicit SurfaceView(const detail::Bitmap* bitmap) : mBitmap(bitmap) {}
  friend SurfaceView ViewOf(HDC hdc);
  const detail::Bitmap* mBitmap;
};
SurfaceView ViewOf(HDC hdc);

// The surface selected into a device context, or nullptr: for the toolkit to show a context's
// pixels and for tests to write them. The pointer allows writing, so a bitmap held in a lean form
// or sharing its pixels gets 32-bit pixels of its own first: whatever only reads uses ViewOf.
Surface* SurfaceOf(HDC hdc);
// The width and height of the bitmap selected into a device context, without touching its
// pixels; false when there is none.
bool SurfaceSize(HDC hdc, int* width, int* height);

// How many device contexts and bitmaps are alive (for leak checks in tests and the soak run).
int LiveDCs();
int LiveBitmaps();
// How many device contexts have ever been created: tests count a loader's attempts with it.
int CreatedDCs();
// The bytes of pixels that the live bitmaps hold, pixels shared by several counted once.
size_t HeldPixelBytes();

}  // namespace gdi

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our stand-in for the platform's device contexts and block transfers: 32-bit pixel surfaces in
// memory, addressed through small integer handles.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gdi {

using HDC = int32_t;
using HGDIOBJ = int32_t;
using HBITMAP = int32_t;

// Raster operations of BitBlt.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCPAINT = 0x00EE0086;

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

// How LoadImage may hold a picture. Either way it draws the same, bit for bit.
enum class PictureForm {
  kFull,      // 32 bits a pixel, always
  kSmallest,  // one bit a pixel where every pixel is black or white (a mask), else 32 bits
};

// Reads a .bmp file at its own size, never scaled: 1-, 4-, 8-bit paletted, 24- and 32-bit
// (uncompressed, or 32-bit with 8-bit channel masks), bottom-up and top-down. Returns 0 when the
// file is missing, unreadable, damaged or not such a bitmap. The file is read and decoded at
// every call; a picture that decodes to the same pixels as one already held from that file shares
// them (a bitmap drawn into gets pixels of its own first).
HBITMAP LoadImage(const std::string& fileName, PictureForm form = PictureForm::kFull);
// A new bitmap of the given size filled with one colour (0xRRGGBB); 0 on failure. A black or
// white one is held in one bit a pixel until something draws into it.
HBITMAP CreateBitmap(int width, int height, uint32_t colour = 0);
// A new bitmap holding the context's picture doubled pixel by pixel, in the picture's own form
// (a one-bit picture stays one bit); the picture is only read. 0 on failure.
HBITMAP CreateDoubledBitmap(HDC src);
// A new bitmap holding a copy of the given pixels (0xAARRGGBB or 0x00RRGGBB; the top byte is
// replaced by 0xFF).
HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* pixels);

// Copies a width x height block from (sx, sy) of src to (x, y) of dst with a raster operation,
// clipped against both surfaces. Handle 0, unknown handles and contexts without a bitmap draw
// nothing. Returns nonzero when the handles were valid.
int BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, uint32_t rop);
// BitBlt from the source doubled pixel by pixel: (sx, sy) and the clipping count in pixels of the
// doubled source, which is never made. Surfaces must not be the same. The source is only read:
// a one-bit or shared picture stays as it is.
int BitBltDoubled(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                  uint32_t rop);
// A sprite drawn through its mask at (x, y), both read from their top-left corner: the mask ANDed
// and then the sprite ORed over the same width x height block, bit for bit what the two BitBlts
// give. Where both pictures cover the same block after clipping (a sprite and its mask of one
// size) it goes in one pass, each destination pixel read and written once. Returns nonzero when
// either transfer had valid handles.
int MaskedBlt(HDC dst, int x, int y, int width, int height, HDC sprite, HDC mask);

// The surface selected into a device context, or nullptr: for the toolkit to show a context's
// pixels and for tests to read them. The pointer allows writing, so a bitmap held in one bit a
// pixel or sharing its pixels gets 32-bit pixels of its own first.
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

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Block transfers between the surfaces of device contexts.

#include <cstdint>

#include "platform/gdiSurfaces.h"

namespace gdi {

// Raster operations of BitBlt.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCPAINT = 0x00EE0086;

// Copies a width x height block from (sx, sy) of src to (x, y) of dst with a raster operation,
// clipped against both surfaces. Handle 0, unknown handles and contexts without a bitmap draw
// nothing. Returns nonzero when the handles were valid.
int BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, uint32_t rop);
// BitBlt from the source doubled pixel by pixel: (sx, sy) and the clipping count in pixels of the
// doubled source, which is never made. Surfaces must not be the same. The source is only read:
// a one-bit or shared picture stays as it is.
int BitBltDoubled(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                  uint32_t rop);
// A sprite drawn through its mask at (x, y), both read from (sx, sy): the mask ANDed and then the
// sprite ORed over the same width x height block, bit for bit what the two BitBlts give. Where both
// pictures cover the same block after clipping (a sprite and its mask of one size) it goes in one
// pass, each destination pixel read and written once. Returns nonzero when either transfer had
// valid handles.
int MaskedBlt(HDC dst, int x, int y, int width, int height, HDC sprite, HDC mask, int sx = 0,
              int sy = 0);

}  // namespace gdi

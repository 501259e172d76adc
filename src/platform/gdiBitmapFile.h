// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures read from .bmp files into bitmaps.

#include <string>

#include "platform/gdiSurfaces.h"

namespace gdi {

// How LoadImage may hold a picture. Either way it draws the same, bit for bit.
enum class PictureForm {
  kFull,      // 32 bits a pixel, always
  kSmallest,  // one bit a pixel where every pixel is black or white (a mask), else 32 bits; of
              // a picture black around a figure (a sprite), only the figure's rectangle
};

// Reads a .bmp file at its own size, never scaled: 1-, 4-, 8-bit paletted, 24- and 32-bit
// (uncompressed, or 32-bit with 8-bit channel masks), bottom-up and top-down. Returns 0 when the
// file is missing, unreadable, damaged or not such a bitmap. The file is read and decoded at
// every call; a picture that decodes to the same pixels as one already held from that file shares
// them (a bitmap drawn into gets pixels of its own first).
HBITMAP LoadImage(const std::string& fileName, PictureForm form = PictureForm::kFull);

}  // namespace gdi

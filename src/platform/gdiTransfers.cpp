// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdiTransfers.h"

#include <algorithm>
#include <cstring>

#include "platform/gdiBitmaps.h"

namespace gdi {

using namespace detail;

namespace {

// --- Block transfers --------------------------------------------------------------------------

// Rows that cannot overlap. Blocks of eight let the compiler turn each block into vector
// instructions even at -O2, where it does not vectorise a plain loop of unknown length.
constexpr int kBlock = 8;

void copyRow(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
  std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(uint32_t));
}
void andRow(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
  int i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (int k = 0; k < kBlock; ++k) dst[i + k] &= src[i + k];
  for (; i < n; ++i) dst[i] &= src[i];
}
void orRow(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
  int i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (int k = 0; k < kBlock; ++k) dst[i + k] |= src[i + k];
  for (; i < n; ++i) dst[i] |= src[i];
}

using RowOperation = void (*)(uint32_t*, const uint32_t*, int);

// A transfer within one surface may overlap: walk each row in the direction that reads every
// source pixel before it is written.
void overlappingRow(uint32_t* dst, const uint32_t* src, int n, uint32_t rop) {
  if (rop == SRCCOPY) {
    std::memmove(dst, src, static_cast<size_t>(n) * sizeof(uint32_t));
    return;
  }
  const bool backwards = dst > src;
  for (int k = 0; k < n; ++k) {
    const int i = backwards ? n - 1 - k : k;
    dst[i] = rop == SRCAND ? (dst[i] & src[i]) : (dst[i] | src[i]);
  }
}

// The eight 32-bit pixels that each byte of a black and white picture stands for.
struct MonoExpansion {
  uint32_t pixels[256][8];
};
constexpr MonoExpansion kMonoExpansion = [] {
  MonoExpansion table{};
  for (int byte = 0; byte < 256; ++byte)
    for (int k = 0; k < 8; ++k) table.pixels[byte][k] = (byte >> k) & 1 ? kWhite : kBlack;
  return table;
}();

template <uint32_t Rop>
void combine(uint32_t& d, uint32_t v) {
  if constexpr (Rop == SRCCOPY)
    d = v;
  else if constexpr (Rop == SRCAND)
    d &= v;
  else
    d |= v;
}

// A row out of a black and white source, from its pixel `first` on. Each source pixel stands for
// 0xFFFFFFFF or 0xFF000000, so the result is what the 32-bit form gives, bit for bit. Whole bytes
// go eight pixels at a time (a fixed count the compiler turns into vector instructions), and AND
// skips the all-white ones (most of a mask) that leave the destination as it is.
template <uint32_t Rop>
void monoRow(uint32_t* __restrict dst, const uint8_t* bits, int first, int n) {
  const auto pixel = [bits](int x) { return kMonoExpansion.pixels[bits[x / 8]][x % 8]; };
  int i = 0;
  for (; i < n && (first + i) % 8 != 0; ++i) combine<Rop>(dst[i], pixel(first + i));
  for (; i + 8 <= n; i += 8) {
    const uint8_t byte = bits[(first + i) / 8];
    if (Rop == SRCAND && byte == 0xFF) continue;
    const uint32_t* v = kMonoExpansion.pixels[byte];
    for (int k = 0; k < 8; ++k) combine<Rop>(dst[i + k], v[k]);
  }
  for (; i < n; ++i) combine<Rop>(dst[i], pixel(first + i));
}

// On x86-64 the masked draws are built twice, for AVX2 (eight pixels an instruction) and for the
// plain processor, and the loader picks the one the machine runs.
#if defined(__x86_64__) && defined(__GNUC__)
#define QUELPY_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define QUELPY_WIDE_VECTORS
#endif

// A mask and a sprite in one pass over a row: each destination pixel is read and written once,
// (pixel AND mask) OR sprite, which is what the two transfers one after the other give.
QUELPY_WIDE_VECTORS void maskedRow(uint32_t* __restrict dst, const uint32_t* __restrict mask,
                                   const uint32_t* __restrict sprite, int n) {
  int i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (int k = 0; k < kBlock; ++k) dst[i + k] = (dst[i + k] & mask[i + k]) | sprite[i + k];
  for (; i < n; ++i) dst[i] = (dst[i] & mask[i]) | sprite[i];
}
// The same through a black and white mask, from its pixel `first` on, eight pixels a byte of the
// mask; no branch on the mask's bytes, whose changes at a figure's edges the processor could not
// foresee.
QUELPY_WIDE_VECTORS void maskedMonoRow(uint32_t* __restrict dst, const uint8_t* bits, int first,
                                       const uint32_t* __restrict sprite, int n) {
  const auto pixel = [bits](int x) { return kMonoExpansion.pixels[bits[x / 8]][x % 8]; };
  int i = 0;
  for (; i < n && (first + i) % 8 != 0; ++i) dst[i] = (dst[i] & pixel(first + i)) | sprite[i];
  const uint8_t* byte = bits + (first + i) / 8;
  for (; i + 8 <= n; i += 8, ++byte) {
    const uint32_t* m = kMonoExpansion.pixels[*byte];
    for (int k = 0; k < 8; ++k) dst[i + k] = (dst[i + k] & m[k]) | sprite[i + k];
  }
  for (; i < n; ++i) dst[i] = (dst[i] & pixel(first + i)) | sprite[i];
}

// A row of a source drawn at twice its size: destination pixel i shows source pixel
// (first + i) / 2. One plain loop per operation and form, which the compiler can vectorise.
template <uint32_t Rop>
void doubledRow(uint32_t* __restrict dst, const uint32_t* __restrict src, int64_t first,
                int64_t n) {
  for (int64_t i = 0; i < n; ++i) combine<Rop>(dst[i], src[(first + i) >> 1]);
}
template <uint32_t Rop>
void doubledMonoRow(uint32_t* __restrict dst, const uint8_t* bits, int64_t first, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const int64_t x = (first + i) >> 1;
    combine<Rop>(dst[i], kMonoExpansion.pixels[bits[x / 8]][x % 8]);
  }
}

// The black a cropped picture holds outside its rectangle, combined into a row.
template <uint32_t Rop>
void blackRow(uint32_t* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) combine<Rop>(dst[i], kBlack);
}
void blackRow(uint32_t* dst, int64_t n, uint32_t rop) {
  if (rop == SRCCOPY)
    blackRow<SRCCOPY>(dst, n);
  else if (rop == SRCAND)
    blackRow<SRCAND>(dst, n);
  else
    blackRow<SRCPAINT>(dst, n);
}
// A mask and a black sprite: what a masked draw gives outside a cropped sprite's rectangle.
QUELPY_WIDE_VECTORS void maskedBlackRow(uint32_t* __restrict dst, const uint32_t* __restrict mask,
                                        int n) {
  for (int i = 0; i < n; ++i) dst[i] = (dst[i] & mask[i]) | kBlack;
}
QUELPY_WIDE_VECTORS void maskedMonoBlackRow(uint32_t* __restrict dst, const uint8_t* bits,
                                            int first, int n) {
  const auto pixel = [bits](int x) { return kMonoExpansion.pixels[bits[x / 8]][x % 8]; };
  int i = 0;
  for (; i < n && (first + i) % 8 != 0; ++i) dst[i] = (dst[i] & pixel(first + i)) | kBlack;
  const uint8_t* byte = bits + (first + i) / 8;
  for (; i + 8 <= n; i += 8, ++byte) {
    const uint32_t* m = kMonoExpansion.pixels[*byte];
    for (int k = 0; k < 8; ++k) dst[i + k] = (dst[i + k] & m[k]) | kBlack;
  }
  for (; i < n; ++i) dst[i] = (dst[i] & pixel(first + i)) | kBlack;
}

// A destination row of n pixels whose pixel i lies at `first + i` of a source of which only the
// columns [from, to) are held (both in the row's own pixels): `inside(i, count)` for the pixels
// there, `outside(i, count)` for those left and right of them.
template <class Inside, class Outside>
void splitRow(int64_t first, int64_t n, int64_t from, int64_t to, Inside inside, Outside outside) {
  const int64_t a = std::clamp<int64_t>(from - first, 0, n);
  const int64_t b = std::clamp<int64_t>(to - first, a, n);
  if (a > 0) outside(int64_t{0}, a);
  if (b > a) inside(a, b - a);
  if (n > b) outside(b, n - b);
}

// A transfer's block after clipping: where it lands, where it is read from, and its size.
struct Transfer {
  int64_t dx, dy, ox, oy, w, h;
};

// Clips a transfer against both surfaces, in 64 bits so that no position or size can overflow.
// What is cut off at a negative position on one side moves the origin on the other side by as
// much. A width or height of 0 or less means nothing is left to draw.
Transfer clipTransfer(int64_t dx, int64_t dy, int64_t w, int64_t h, int64_t ox, int64_t oy,
                      int64_t toWidth, int64_t toHeight, int64_t fromWidth, int64_t fromHeight) {
  if (dx < 0) {
    ox -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    oy -= dy;
    h += dy;
    dy = 0;
  }
  if (ox < 0) {
    dx -= ox;
    w += ox;
    ox = 0;
  }
  if (oy < 0) {
    dy -= oy;
    h += oy;
    oy = 0;
  }
  w = std::min({w, toWidth - dx, fromWidth - ox});
  h = std::min({h, toHeight - dy, fromHeight - oy});
  return {dx, dy, ox, oy, w, h};
}

}  // namespace

int BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, uint32_t rop) {
  Bitmap* toBitmap = selectedBitmap(dst);
  Bitmap* fromBitmap = selectedBitmap(src);
  if (!toBitmap || !fromBitmap) return 0;
  if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT) return 0;
  // The destination first: once it has pixels of its own, a source that shared them no longer
  // looks like the same surface.
  Surface* to = &ownSurface(*toBitmap);
  const PixelsView view = viewOf(*fromBitmap);
  const MonoSurface* mono = view.mono;
  const Surface* from = view.full;

  const Transfer t =
      clipTransfer(x, y, width, height, sx, sy, to->width, to->height, view.width, view.height);
  if (t.w <= 0 || t.h <= 0) return 1;
  const int64_t dx = t.dx, dy = t.dy, ox = t.ox, oy = t.oy, w = t.w, h = t.h;

  const int n = static_cast<int>(w);
  const int rows = static_cast<int>(h);
  uint32_t* dstRow = to->pixels.data() + dy * to->width + dx;
  const RowOperation fullRow = rop == SRCCOPY ? copyRow : rop == SRCAND ? andRow : orRow;
  if (const CroppedSurface* c = view.cropped) {
    for (int r = 0; r < rows; ++r) {
      uint32_t* d = dstRow + r * ptrdiff_t{to->width};
      const int64_t boxY = oy + r - c->top;
      if (boxY < 0 || boxY >= c->box.height) {
        blackRow(d, n, rop);
        continue;
      }
      const uint32_t* boxRow = c->box.pixels.data() + boxY * c->box.width;
      splitRow(
          ox, n, c->left, c->left + c->box.width,
          [&](int64_t i, int64_t count) {
            fullRow(d + i, boxRow + (ox + i - c->left), static_cast<int>(count));
          },
          [&](int64_t i, int64_t count) { blackRow(d + i, count, rop); });
    }
    return 1;
  }
  if (mono) {
    const uint8_t* bits = mono->bits.data() + static_cast<size_t>(oy) * mono->stride;
    const auto rowsOf = [&](auto row) {
      for (int r = 0; r < rows; ++r)
        row(dstRow + r * ptrdiff_t{to->width}, bits + static_cast<size_t>(r) * mono->stride,
            static_cast<int>(ox), n);
    };
    if (rop == SRCCOPY)
      rowsOf(monoRow<SRCCOPY>);
    else if (rop == SRCAND)
      rowsOf(monoRow<SRCAND>);
    else
      rowsOf(monoRow<SRCPAINT>);
    return 1;
  }
  const uint32_t* srcRow = from->pixels.data() + oy * from->width + ox;
  const ptrdiff_t dstStride = to->width;
  const ptrdiff_t srcStride = from->width;

  if (to == from) {
    // Moving down within one surface: the bottom row first, so no source row is overwritten
    // before it is read.
    const bool bottomUp = dstRow > srcRow;
    for (int k = 0; k < rows; ++k) {
      const int r = bottomUp ? rows - 1 - k : k;
      overlappingRow(dstRow + r * dstStride, srcRow + r * srcStride, n, rop);
    }
    return 1;
  }

  for (int r = 0; r < rows; ++r) fullRow(dstRow + r * dstStride, srcRow + r * srcStride, n);
  return 1;
}

int BitBltDoubled(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                  uint32_t rop) {
  Bitmap* toBitmap = selectedBitmap(dst);
  const Bitmap* fromBitmap = selectedBitmap(src);
  if (!toBitmap || !fromBitmap || toBitmap == fromBitmap) return 0;
  if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT) return 0;
  // The source is only read: it keeps its form and its sharing.
  Surface* to = &ownSurface(*toBitmap);
  const PixelsView from = viewOf(*fromBitmap);
  // Clipped as BitBlt clips, against the doubled source's size.
  const Transfer t = clipTransfer(x, y, width, height, sx, sy, to->width, to->height,
                                  2 * int64_t{from.width}, 2 * int64_t{from.height});
  if (t.w <= 0 || t.h <= 0) return 1;
  const auto rowsOf = [&](auto row, const auto* pixels, size_t stride) {
    for (int64_t r = 0; r < t.h; ++r)
      row(to->pixels.data() + (t.dy + r) * to->width + t.dx,
          pixels + static_cast<size_t>((t.oy + r) / 2) * stride, t.ox, t.w);
  };
  const auto run = [&](auto fullRow, auto monoRow) {
    if (from.mono) {
      rowsOf(monoRow, from.mono->bits.data(), from.mono->stride);
    } else if (const CroppedSurface* c = from.cropped) {
      // In the doubled source's pixels the held rectangle starts at twice its place.
      for (int64_t r = 0; r < t.h; ++r) {
        uint32_t* d = to->pixels.data() + (t.dy + r) * to->width + t.dx;
        const int64_t boxY = (t.oy + r) / 2 - c->top;
        if (boxY < 0 || boxY >= c->box.height) {
          blackRow(d, t.w, rop);
          continue;
        }
        const uint32_t* boxRow = c->box.pixels.data() + boxY * c->box.width;
        splitRow(
            t.ox, t.w, 2 * int64_t{c->left}, 2 * (int64_t{c->left} + c->box.width),
            [&](int64_t i, int64_t count) {
              fullRow(d + i, boxRow, t.ox + i - 2 * int64_t{c->left}, count);
            },
            [&](int64_t i, int64_t count) { blackRow(d + i, count, rop); });
      }
    } else {
      rowsOf(fullRow, from.full->pixels.data(), static_cast<size_t>(from.width));
    }
  };
  if (rop == SRCCOPY)
    run(doubledRow<SRCCOPY>, doubledMonoRow<SRCCOPY>);
  else if (rop == SRCAND)
    run(doubledRow<SRCAND>, doubledMonoRow<SRCAND>);
  else
    run(doubledRow<SRCPAINT>, doubledMonoRow<SRCPAINT>);
  return 1;
}

int MaskedBlt(HDC dst, int x, int y, int width, int height, HDC sprite, HDC mask, int sx, int sy) {
  Bitmap* toBitmap = selectedBitmap(dst);
  const Bitmap* spriteBitmap = selectedBitmap(sprite);
  const Bitmap* maskBitmap = selectedBitmap(mask);
  // One pass needs both pictures, a sprite of 32-bit pixels (cropped or not), a mask not cropped,
  // and the same block of each left after clipping; anything else goes as the two transfers.
  const auto twoTransfers = [&] {
    const int anded = BitBlt(dst, x, y, width, height, mask, sx, sy, SRCAND);
    const int ored = BitBlt(dst, x, y, width, height, sprite, sx, sy, SRCPAINT);
    return anded | ored;
  };
  if (!toBitmap || !spriteBitmap || !maskBitmap || spriteBitmap->mono || maskBitmap->cropped ||
      toBitmap == spriteBitmap || toBitmap == maskBitmap)
    return twoTransfers();
  Surface* to = &ownSurface(*toBitmap);
  const PixelsView s = viewOf(*spriteBitmap);
  const PixelsView m = viewOf(*maskBitmap);
  const Transfer t =
      clipTransfer(x, y, width, height, sx, sy, to->width, to->height, s.width, s.height);
  const Transfer tm =
      clipTransfer(x, y, width, height, sx, sy, to->width, to->height, m.width, m.height);
  if (t.dx != tm.dx || t.dy != tm.dy || t.w != tm.w || t.h != tm.h) return twoTransfers();
  if (t.w <= 0 || t.h <= 0) return 1;

  const int n = static_cast<int>(t.w);
  uint32_t* dstRow = to->pixels.data() + t.dy * to->width + t.dx;
  if (const CroppedSurface* c = s.cropped) {
    // Outside the sprite's held rectangle only the mask changes the destination.
    for (int64_t r = 0; r < t.h; ++r) {
      uint32_t* d = dstRow + r * to->width;
      const uint8_t* bits =
          m.mono ? m.mono->bits.data() + static_cast<size_t>(t.oy + r) * m.mono->stride : nullptr;
      const uint32_t* maskRow = m.mono ? nullptr : m.full->pixels.data() + (t.oy + r) * m.width;
      const auto outside = [&](int64_t i, int64_t count) {
        if (bits)
          maskedMonoBlackRow(d + i, bits, static_cast<int>(t.ox + i), static_cast<int>(count));
        else
          maskedBlackRow(d + i, maskRow + t.ox + i, static_cast<int>(count));
      };
      const int64_t boxY = t.oy + r - c->top;
      if (boxY < 0 || boxY >= c->box.height) {
        outside(0, t.w);
        continue;
      }
      const uint32_t* boxRow = c->box.pixels.data() + boxY * c->box.width;
      const auto inside = [&](int64_t i, int64_t count) {
        const uint32_t* p = boxRow + (t.ox + i - c->left);
        if (bits)
          maskedMonoRow(d + i, bits, static_cast<int>(t.ox + i), p, static_cast<int>(count));
        else
          maskedRow(d + i, maskRow + t.ox + i, p, static_cast<int>(count));
      };
      splitRow(t.ox, t.w, c->left, c->left + c->box.width, inside, outside);
    }
    return 1;
  }
  const uint32_t* spriteRow = s.full->pixels.data() + t.oy * s.width + t.ox;
  for (int64_t r = 0; r < t.h; ++r) {
    uint32_t* d = dstRow + r * to->width;
    const uint32_t* p = spriteRow + r * s.width;
    if (m.mono)
      maskedMonoRow(d, m.mono->bits.data() + static_cast<size_t>(t.oy + r) * m.mono->stride,
                    static_cast<int>(t.ox), p, n);
    else
      maskedRow(d, m.full->pixels.data() + (t.oy + r) * m.width + t.ox, p, n);
  }
  return 1;
}

}  // namespace gdi

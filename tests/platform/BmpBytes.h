// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds .bmp files byte by byte, so that loader tests control every header field (and can lie in
// any of them). Pixel grids are given top row first as 0xRRGGBB.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/LittleEndian.h"

namespace bmp {

struct File {
  uint8_t magic0 = 'B', magic1 = 'M';
  uint32_t fileSize = 0;     // 0: the real length
  uint32_t pixelOffset = 0;  // 0: right after the header, masks and palette
  uint32_t infoSize = 40;
  int32_t width = 0;
  int32_t height = 0;  // negative: rows stored top row first
  uint16_t planes = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t clrUsed = 0;
  // BI_BITFIELDS: written after a 40-byte info header, inside a longer one (bytes 40 to 51).
  std::vector<uint32_t> masks;
  std::vector<uint32_t> palette;   // 0xRRGGBB, written as blue, green, red, 0
  std::vector<uint8_t> pixelData;  // rows in file order, already padded
};

using littleendian::Put16;
using littleendian::Put32;

inline std::vector<uint8_t> encode(const File& f) {
  const bool masksInside = f.infoSize >= 52;
  const uint32_t headerBytes = 14 + f.infoSize +
                               (masksInside ? 0 : 4 * static_cast<uint32_t>(f.masks.size())) +
                               4 * static_cast<uint32_t>(f.palette.size());
  std::vector<uint8_t> out;
  out.push_back(f.magic0);
  out.push_back(f.magic1);
  Put32(out, f.fileSize ? f.fileSize : headerBytes + static_cast<uint32_t>(f.pixelData.size()));
  Put32(out, 0);  // reserved
  Put32(out, f.pixelOffset ? f.pixelOffset : headerBytes);
  Put32(out, f.infoSize);
  Put32(out, static_cast<uint32_t>(f.width));
  Put32(out, static_cast<uint32_t>(f.height));
  Put16(out, f.planes);
  Put16(out, f.bitCount);
  Put32(out, f.compression);
  Put32(out, 0);     // image size: may be 0 for uncompressed pictures
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, f.clrUsed);
  Put32(out, 0);  // important colours
  uint32_t written = 40;
  if (masksInside)
    for (uint32_t m : f.masks) Put32(out, m), written += 4;
  // The rest of a later header version: zeros (a lying size gets no more than a real header).
  for (uint32_t i = written; i < std::min<uint32_t>(f.infoSize, 124); ++i) out.push_back(0);
  if (!masksInside)
    for (uint32_t m : f.masks) Put32(out, m);
  for (uint32_t c : f.palette) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c >> 16));
    out.push_back(0);
  }
  // A gap before the pixels; an offset that lies beyond any sane file is only written, not met.
  if (f.pixelOffset < 4096)
    while (out.size() < f.pixelOffset) out.push_back(0);
  out.insert(out.end(), f.pixelData.begin(), f.pixelData.end());
  return out;
}

// Rows in the file's order: bottom row first unless topDown, each padded to 4 bytes.
inline std::vector<uint8_t> rows(int width, int height, int bitCount, bool topDown,
                                 const std::vector<uint32_t>& values, uint8_t topByte = 0) {
  std::vector<uint8_t> out;
  const size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32 * 4;
  for (int r = 0; r < height; ++r) {
    const int row = topDown ? r : height - 1 - r;
    std::vector<uint8_t> line;
    for (int x = 0; x < width; ++x) {
      const uint32_t v = values[static_cast<size_t>(row * width + x)];
      if (bitCount == 32) {
        Put32(line, (v & 0xFFFFFFu) | (uint32_t{topByte} << 24));
      } else if (bitCount == 24) {
        line.push_back(static_cast<uint8_t>(v));
        line.push_back(static_cast<uint8_t>(v >> 8));
        line.push_back(static_cast<uint8_t>(v >> 16));
      } else if (bitCount == 8) {
        line.push_back(static_cast<uint8_t>(v));
      } else {  // 4 or 1 bit: leftmost pixel in the highest bits
        const int perByte = 8 / bitCount;
        if (x % perByte == 0) line.push_back(0);
        line.back() |= static_cast<uint8_t>(v << ((perByte - 1 - x % perByte) * bitCount));
      }
    }
    line.resize(stride, 0);
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// A true-colour picture of 24 or 32 bits.
inline File truecolour(int width, int height, int bitCount, bool topDown,
                       const std::vector<uint32_t>& rgb) {
  File f;
  f.width = width;
  f.height = topDown ? -height : height;
  f.bitCount = static_cast<uint16_t>(bitCount);
  f.pixelData = rows(width, height, bitCount, topDown, rgb);
  return f;
}

// A paletted picture; indices top row first.
inline File paletted(int width, int height, int bitCount, bool topDown,
                     const std::vector<uint32_t>& palette, const std::vector<uint32_t>& indices) {
  File f;
  f.width = width;
  f.height = topDown ? -height : height;
  f.bitCount = static_cast<uint16_t>(bitCount);
  f.palette = palette;
  f.clrUsed = static_cast<uint32_t>(palette.size());
  f.pixelData = rows(width, height, bitCount, topDown, indices);
  return f;
}

inline void write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace bmp

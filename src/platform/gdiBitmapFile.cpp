// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdiBitmapFile.h"

#include <bit>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/LittleEndian.h"
#include "platform/gdiBitmaps.h"

namespace gdi {

using namespace detail;

namespace {

// No bitmap the loader accepts can be larger than this (64 M pixels at 32 bits plus headers).
constexpr uint64_t kMaxFileBytes = (uint64_t{1} << 28) + 4096;

// What the last decoding of a file gave, while some bitmap still holds it.
struct LoadedFile {
  std::weak_ptr<Surface> full;
  std::weak_ptr<const MonoSurface> mono;
  std::weak_ptr<const CroppedSurface> cropped;
};

// The last decoding of each file read.
std::unordered_map<std::string, LoadedFile>& loadedFiles() {
  static std::unordered_map<std::string, LoadedFile> files;
  return files;
}

// --- The bitmap file reader -------------------------------------------------------------------

using littleendian::Get16;
using littleendian::Get32;

int32_t getSigned32(const uint8_t* p) {
  return static_cast<int32_t>(Get32(p));
}

bool readWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) return false;
  const uintmax_t size = std::filesystem::file_size(fileName, error);
  if (error || size > kMaxFileBytes) return false;
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) return false;
  bytes.resize(static_cast<size_t>(size));
  const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return got == bytes.size();
}

// One 8-bit channel out of a 32-bit pixel; only masks of eight adjacent bits are taken.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
};

bool makeChannel(uint32_t mask, Channel& channel) {
  if (mask == 0) return false;
  const int shift = std::countr_zero(mask);
  if ((mask >> shift) != 0xFFu) return false;
  channel = {mask, shift};
  return true;
}

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr size_t kFileHeaderBytes = 14;

// What the file header and the info header say about the picture, checked against the file's
// length. Every offset and length is 64-bit, so that no sum of them can wrap.
struct BitmapHeaders {
  uint64_t pixelOffset = 0;
  uint64_t infoSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // always positive; topDown says in which order the rows are stored
  bool topDown = false;
  uint16_t bitCount = 0;
  uint32_t compression = BI_RGB;
  uint64_t coloursUsed = 0;
};

// How a pixel's bits become a colour: an index into the palette, or three channels.
struct PixelFormat {
  bool paletted = false;
  std::vector<uint32_t> palette;
  Channel red, green, blue;
  uint64_t afterHeaders = 0;  // where the info header, or the masks after it, end
};

bool readHeaders(const std::vector<uint8_t>& file, BitmapHeaders& headers) {
  const uint64_t length = file.size();
  const uint8_t* data = file.data();
  if (length < kFileHeaderBytes + 4) return false;
  if (data[0] != 'B' || data[1] != 'M') return false;
  // The total size at offset 2 is not relied on (writers often leave it 0); the offset of the
  // pixels and everything read later are checked against the real length instead.
  headers.pixelOffset = Get32(data + 10);

  headers.infoSize = Get32(data + kFileHeaderBytes);
  // The info header, version 1 (40 bytes) up to version 5 (124 bytes).
  if (headers.infoSize < 40 || headers.infoSize > 124) return false;
  if (kFileHeaderBytes + headers.infoSize > length) return false;
  const uint8_t* info = data + kFileHeaderBytes;
  headers.width = getSigned32(info + 4);
  const int64_t signedHeight = getSigned32(info + 8);
  const uint16_t planes = Get16(info + 12);
  headers.bitCount = Get16(info + 14);
  headers.compression = Get32(info + 16);
  headers.coloursUsed = Get32(info + 32);

  headers.topDown = signedHeight < 0;
  headers.height = headers.topDown ? -signedHeight : signedHeight;
  if (planes != 1) return false;
  if (headers.width <= 0 || headers.height <= 0 || headers.width > kMaxSide ||
      headers.height > kMaxSide)
    return false;
  return headers.width * headers.height <= kMaxPixels;
}

// The channel masks of a 32-bit picture: fixed for BI_RGB, read for BI_BITFIELDS, where they
// follow a version-1 info header and lie inside any later one.
bool readChannelMasks(const std::vector<uint8_t>& file, const BitmapHeaders& headers,
                      PixelFormat& format) {
  if (headers.compression == BI_RGB) {
    format.red = {0x00FF0000u, 16};
    format.green = {0x0000FF00u, 8};
    format.blue = {0x000000FFu, 0};
    return true;
  }
  if (headers.compression != BI_BITFIELDS) return false;
  const uint8_t* masks = file.data() + kFileHeaderBytes + 40;
  if (headers.infoSize == 40) {
    if (format.afterHeaders + 12 > file.size()) return false;
    format.afterHeaders += 12;
  } else if (headers.infoSize < 52) {
    return false;
  }
  return makeChannel(Get32(masks), format.red) && makeChannel(Get32(masks + 4), format.green) &&
         makeChannel(Get32(masks + 8), format.blue);
}

// The colour table of a 1-, 4- or 8-bit picture: as many entries as the header says it uses, or
// all that its bits can index.
bool readPalette(const std::vector<uint8_t>& file, const BitmapHeaders& headers,
                 PixelFormat& format) {
  const uint64_t maxColours = uint64_t{1} << headers.bitCount;
  const uint64_t colours = headers.coloursUsed == 0 ? maxColours : headers.coloursUsed;
  if (colours > maxColours) return false;
  if (format.afterHeaders + colours * 4 > file.size()) return false;
  format.palette.resize(static_cast<size_t>(colours));
  for (uint64_t i = 0; i < colours; ++i) {
    const uint8_t* entry = file.data() + format.afterHeaders + i * 4;  // blue, green, red, unused
    format.palette[i] = kOpaque | (uint32_t{entry[2]} << 16) | (uint32_t{entry[1]} << 8) | entry[0];
  }
  return true;
}

bool readPixelFormat(const std::vector<uint8_t>& file, const BitmapHeaders& headers,
                     PixelFormat& format) {
  format.afterHeaders = kFileHeaderBytes + headers.infoSize;
  format.paletted = headers.bitCount == 1 || headers.bitCount == 4 || headers.bitCount == 8;
  if (format.paletted) return headers.compression == BI_RGB && readPalette(file, headers, format);
  if (headers.bitCount == 24) return headers.compression == BI_RGB;
  if (headers.bitCount == 32) return readChannelMasks(file, headers, format);
  return false;
}

// One row of palette indices, the leftmost pixel in the highest bits of its byte.
bool readPalettedRow(const uint8_t* src, int bitCount, const std::vector<uint32_t>& palette,
                     uint32_t* dst, int w) {
  const int perByte = 8 / bitCount;
  const unsigned valueMask = (1u << bitCount) - 1;
  for (int x = 0; x < w; ++x) {
    const int shift = (perByte - 1 - x % perByte) * bitCount;
    const unsigned index = (src[x / perByte] >> shift) & valueMask;
    if (index >= palette.size()) return false;
    dst[x] = palette[index];
  }
  return true;
}

void readRgbRow(const uint8_t* src, uint32_t* dst, int w) {
  for (int x = 0; x < w; ++x) {
    const uint8_t* p = src + x * 3;  // blue, green, red
    dst[x] = kOpaque | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
}

// The top byte of a 32-bit pixel is 0 or alpha; surfaces are opaque.
void readMaskedRow(const uint8_t* src, const PixelFormat& format, uint32_t* dst, int w) {
  for (int x = 0; x < w; ++x) {
    const uint32_t v = Get32(src + x * 4);
    dst[x] = kOpaque | (((v & format.red.mask) >> format.red.shift) << 16) |
             (((v & format.green.mask) >> format.green.shift) << 8) |
             ((v & format.blue.mask) >> format.blue.shift);
  }
}

// The rows, padded to whole 32-bit words, which must lie wholly after the headers and inside the
// file; the result is top row first.
bool readPixels(const std::vector<uint8_t>& file, const BitmapHeaders& headers,
                const PixelFormat& format, std::vector<uint32_t>& pixels) {
  const uint64_t length = file.size();
  const uint64_t stride = (static_cast<uint64_t>(headers.width) * headers.bitCount + 31) / 32 * 4;
  if (headers.pixelOffset < format.afterHeaders) return false;
  if (headers.pixelOffset > length ||
      stride * static_cast<uint64_t>(headers.height) > length - headers.pixelOffset)
    return false;

  const int w = static_cast<int>(headers.width);
  const int h = static_cast<int>(headers.height);
  pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int row = 0; row < h; ++row) {
    const int fileRow = headers.topDown ? row : h - 1 - row;
    const uint8_t* src =
        file.data() + headers.pixelOffset + static_cast<uint64_t>(fileRow) * stride;
    uint32_t* dst = pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(w);
    if (format.paletted) {
      if (!readPalettedRow(src, headers.bitCount, format.palette, dst, w)) return false;
    } else if (headers.bitCount == 24) {
      readRgbRow(src, dst, w);
    } else {
      readMaskedRow(src, format, dst, w);
    }
  }
  return true;
}

// Decodes a whole .bmp file held in memory; anything unexpected makes it fail.
bool decodeBitmap(const std::vector<uint8_t>& file, Surface& out) {
  BitmapHeaders headers;
  PixelFormat format;
  std::vector<uint32_t> pixels;
  if (!readHeaders(file, headers) || !readPixelFormat(file, headers, format) ||
      !readPixels(file, headers, format, pixels))
    return false;
  out.width = static_cast<int>(headers.width);
  out.height = static_cast<int>(headers.height);
  out.pixels = std::move(pixels);
  return true;
}

}  // namespace

HBITMAP LoadImage(const std::string& fileName, PictureForm form) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(fileName, bytes)) return 0;
  Surface surface;
  if (!decodeBitmap(bytes, surface)) return 0;
  // The file may have changed since it was last read: only the same pixels are shared.
  LoadedFile& last = loadedFiles()[fileName];
  Bitmap bitmap;
  if (form == PictureForm::kSmallest && blackAndWhite(surface)) {
    MonoSurface mono = narrow(surface);
    std::shared_ptr<const MonoSurface> held = last.mono.lock();
    if (!held || !(*held == mono)) {
      held = std::make_shared<const MonoSurface>(std::move(mono));
      last.mono = held;
    }
    bitmap.mono = std::move(held);
  } else if (const std::optional<Box> box =
                 form == PictureForm::kSmallest ? blackBorders(surface) : std::nullopt) {
    CroppedSurface cropped = crop(surface, *box);
    std::shared_ptr<const CroppedSurface> held = last.cropped.lock();
    if (!held || !(*held == cropped)) {
      held = std::make_shared<const CroppedSurface>(std::move(cropped));
      last.cropped = held;
    }
    bitmap.cropped = std::move(held);
  } else {
    std::shared_ptr<Surface> held = last.full.lock();
    if (!held || held->width != surface.width || held->height != surface.height ||
        held->pixels != surface.pixels) {
      held = std::make_shared<Surface>(std::move(surface));
      last.full = held;
    }
    bitmap.full = std::move(held);
  }
  return addBitmap(std::move(bitmap));
}

}  // namespace gdi

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/LittleEndian.h"

namespace gdi {
namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Far beyond any picture of the game, and small enough that width * height * 4 fits easily.
constexpr int64_t kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t{1} << 26;
// No bitmap the loader accepts can be larger than this (64 M pixels at 32 bits plus headers).
constexpr uint64_t kMaxFileBytes = (uint64_t{1} << 28) + 4096;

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

// What the last decoding of a file gave, while some bitmap still holds it.
struct LoadedFile {
  std::weak_ptr<Surface> full;
  std::weak_ptr<const MonoSurface> mono;
  std::weak_ptr<const CroppedSurface> cropped;
};

struct Context {
  HBITMAP selected = 0;
};

// The stand-in for the operating system's handle tables. One numbering for both kinds, so that a
// bitmap handle passed as a context (or the reverse) is simply unknown.
struct Tables {
  std::unordered_map<int32_t, Context> contexts;
  std::unordered_map<int32_t, Bitmap> bitmaps;
  std::unordered_map<std::string, LoadedFile> loadedFiles;
  int32_t lastHandle = 0;
  int createdDCs = 0;
};

Tables& tables() {
  static Tables t;
  return t;
}

int32_t newHandle() {
  return ++tables().lastHandle;
}

Bitmap* findBitmap(HGDIOBJ handle) {
  auto& map = tables().bitmaps;
  auto it = map.find(handle);
  return it == map.end() ? nullptr : &it->second;
}

Context* findContext(HDC handle) {
  auto& map = tables().contexts;
  auto it = map.find(handle);
  return it == map.end() ? nullptr : &it->second;
}

bool validSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         int64_t{width} * height <= kMaxPixels;
}

HBITMAP addBitmap(Bitmap&& bitmap) {
  const HBITMAP handle = newHandle();
  tables().bitmaps.emplace(handle, std::move(bitmap));
  return handle;
}

HBITMAP addBitmap(Surface&& surface) {
  Bitmap bitmap;
  bitmap.full = std::make_shared<Surface>(std::move(surface));
  return addBitmap(std::move(bitmap));
}

Bitmap* selectedBitmap(HDC hdc) {
  if (hdc == 0) return nullptr;
  Context* context = findContext(hdc);
  if (!context || context->selected == 0) return nullptr;
  return findBitmap(context->selected);
}

// --- The two forms of a picture ---------------------------------------------------------------

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

bool blackAndWhite(const Surface& surface) {
  return std::all_of(surface.pixels.begin(), surface.pixels.end(),
                     [](uint32_t p) { return p == kBlack || p == kWhite; });
}

MonoSurface narrow(const Surface& surface) {
  MonoSurface mono = MonoSurface::Filled(surface.width, surface.height, false);
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x)
      if (surface.pixels[static_cast<size_t>(y) * static_cast<size_t>(surface.width) +
                         static_cast<size_t>(x)] == kWhite)
        mono.bits[static_cast<size_t>(y) * mono.stride + static_cast<size_t>(x / 8)] |=
            static_cast<uint8_t>(1u << (x % 8));
  return mono;
}

bool whiteAt(const MonoSurface& mono, int x, int y) {
  return (mono.bits[static_cast<size_t>(y) * mono.stride + static_cast<size_t>(x / 8)] >> (x % 8)) &
         1u;
}

Surface widen(const MonoSurface& mono) {
  Surface surface;
  surface.width = mono.width;
  surface.height = mono.height;
  surface.pixels.resize(static_cast<size_t>(mono.width) * static_cast<size_t>(mono.height));
  for (int y = 0; y < mono.height; ++y)
    for (int x = 0; x < mono.width; ++x)
      surface.pixels[static_cast<size_t>(y) * static_cast<size_t>(mono.width) +
                     static_cast<size_t>(x)] = whiteAt(mono, x, y) ? kWhite : kBlack;
  return surface;
}

// The rectangle outside which every pixel is black, or nullopt when it covers nearly the whole
// picture (holding it cropped would save little).
struct Box {
  int left, top, width, height;
};
std::optional<Box> blackBorders(const Surface& surface) {
  int left = surface.width, right = -1, top = surface.height, bottom = -1;
  for (int y = 0; y < surface.height; ++y) {
    const uint32_t* row =
        surface.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(surface.width);
    int first = 0, last = surface.width - 1;
    while (first < surface.width && row[first] == kBlack) ++first;
    if (first == surface.width) continue;
    while (row[last] == kBlack) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  if (right < 0) return std::nullopt;
  const Box box{left, top, right - left + 1, bottom - top + 1};
  if (int64_t{box.width} * box.height * 4 > int64_t{surface.width} * surface.height * 3)
    return std::nullopt;
  return box;
}

CroppedSurface crop(const Surface& surface, const Box& box) {
  CroppedSurface cropped;
  cropped.width = surface.width;
  cropped.height = surface.height;
  cropped.left = box.left;
  cropped.top = box.top;
  cropped.box.width = box.width;
  cropped.box.height = box.height;
  cropped.box.pixels.reserve(static_cast<size_t>(box.width) * static_cast<size_t>(box.height));
  for (int y = box.top; y < box.top + box.height; ++y) {
    const uint32_t* row = surface.pixels.data() +
                          static_cast<size_t>(y) * static_cast<size_t>(surface.width) +
                          static_cast<size_t>(box.left);
    cropped.box.pixels.insert(cropped.box.pixels.end(), row, row + box.width);
  }
  return cropped;
}

Surface widen(const CroppedSurface& cropped) {
  Surface surface;
  surface.width = cropped.width;
  surface.height = cropped.height;
  surface.pixels.assign(static_cast<size_t>(cropped.width) * static_cast<size_t>(cropped.height),
                        kBlack);
  for (int y = 0; y < cropped.box.height; ++y)
    std::copy_n(
        cropped.box.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(cropped.box.width),
        cropped.box.width,
        surface.pixels.data() +
            static_cast<size_t>(cropped.top + y) * static_cast<size_t>(cropped.width) +
            static_cast<size_t>(cropped.left));
  return surface;
}

// The bitmap's pixels as a 32-bit surface that no other bitmap sees.
Surface& ownSurface(Bitmap& bitmap) {
  if (bitmap.mono) {
    bitmap.full = std::make_shared<Surface>(widen(*bitmap.mono));
    bitmap.mono.reset();
  } else if (bitmap.cropped) {
    bitmap.full = std::make_shared<Surface>(widen(*bitmap.cropped));
    bitmap.cropped.reset();
  } else if (bitmap.full.use_count() > 1) {
    bitmap.full = std::make_shared<Surface>(*bitmap.full);
  }
  return *bitmap.full;
}

// Releases the bitmap from its context; a bitmap whose deletion was put off goes now.
void deselect(HBITMAP handle) {
  Bitmap* bitmap = findBitmap(handle);
  if (!bitmap) return;
  bitmap->selectedIn = 0;
  if (bitmap->deleteLater) tables().bitmaps.erase(handle);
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

// A bitmap's pixels as they are held, for reading: any form, shared or not, left as it is.
struct PixelsView {
  const Surface* full = nullptr;
  const MonoSurface* mono = nullptr;
  const CroppedSurface* cropped = nullptr;
  int width = 0;
  int height = 0;
};

PixelsView viewOf(const Bitmap& bitmap) {
  if (bitmap.mono)
    return {nullptr, bitmap.mono.get(), nullptr, bitmap.mono->width, bitmap.mono->height};
  if (bitmap.cropped)
    return {nullptr, nullptr, bitmap.cropped.get(), bitmap.cropped->width, bitmap.cropped->height};
  return {bitmap.full.get(), nullptr, nullptr, bitmap.full->width, bitmap.full->height};
}

}  // namespace

HDC CreateCompatibleDC(HDC /*hdc*/) {
  const HDC handle = newHandle();
  tables().contexts.emplace(handle, Context{});
  ++tables().createdDCs;
  return handle;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  Context* context = findContext(hdc);
  Bitmap* bitmap = findBitmap(object);
  if (!context || !bitmap || bitmap->deleteLater) return 0;
  if (context->selected == object) return object;
  // A bitmap lives in one context at a time.
  if (bitmap->selectedIn != 0) return 0;
  const HBITMAP previous = context->selected;
  context->selected = object;
  bitmap->selectedIn = hdc;
  deselect(previous);
  return previous;
}

int DeleteObject(HGDIOBJ object) {
  Bitmap* bitmap = findBitmap(object);
  if (!bitmap || bitmap->deleteLater) return 0;
  // The picture stays usable through its context until that context lets go of it.
  if (bitmap->selectedIn != 0)
    bitmap->deleteLater = true;
  else
    tables().bitmaps.erase(object);
  return 1;
}

int DeleteDC(HDC hdc) {
  Context* context = findContext(hdc);
  if (!context) return 0;
  const HBITMAP selected = context->selected;
  tables().contexts.erase(hdc);
  deselect(selected);
  return 1;
}

HBITMAP LoadImage(const std::string& fileName, PictureForm form) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(fileName, bytes)) return 0;
  Surface surface;
  if (!decodeBitmap(bytes, surface)) return 0;
  // The file may have changed since it was last read: only the same pixels are shared.
  LoadedFile& last = tables().loadedFiles[fileName];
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

HBITMAP CreateBitmap(int width, int height, uint32_t colour) {
  if (!validSize(width, height)) return 0;
  const uint32_t pixel = kOpaque | colour;
  if (pixel == kBlack || pixel == kWhite) {
    // Black or white: one bit a pixel until something draws into it.
    Bitmap bitmap;
    bitmap.mono =
        std::make_shared<const MonoSurface>(MonoSurface::Filled(width, height, pixel == kWhite));
    return addBitmap(std::move(bitmap));
  }
  Surface surface;
  surface.width = width;
  surface.height = height;
  surface.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kOpaque | colour);
  return addBitmap(std::move(surface));
}

HBITMAP CreateDoubledBitmap(HDC src) {
  const Bitmap* from = selectedBitmap(src);
  if (!from) return 0;
  const PixelsView view = viewOf(*from);
  const int width = 2 * view.width, height = 2 * view.height;
  if (!validSize(width, height)) return 0;
  if (view.mono) {
    // Each bit of a source byte's half becomes two bits of a byte.
    constexpr auto kSpread = [] {
      std::array<uint8_t, 16> spread{};
      for (unsigned n = 0; n < 16; ++n)
        for (unsigned k = 0; k < 4; ++k)
          if ((n >> k) & 1u) spread[n] = static_cast<uint8_t>(spread[n] | (3u << (2 * k)));
      return spread;
    }();
    MonoSurface mono = MonoSurface::Filled(width, height, false);
    for (int y = 0; y < height; ++y) {
      const uint8_t* in = view.mono->bits.data() + static_cast<size_t>(y / 2) * view.mono->stride;
      uint8_t* out = mono.bits.data() + static_cast<size_t>(y) * mono.stride;
      for (size_t j = 0; j < mono.stride; ++j)
        out[j] = kSpread[(in[j / 2] >> (4 * (j % 2))) & 0xFu];
    }
    Bitmap bitmap;
    bitmap.mono = std::make_shared<const MonoSurface>(std::move(mono));
    return addBitmap(std::move(bitmap));
  }
  const auto doubled = [](const Surface& picture) {
    Surface surface;
    surface.width = 2 * picture.width;
    surface.height = 2 * picture.height;
    surface.pixels.resize(static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height));
    for (int y = 0; y < surface.height; ++y) {
      const uint32_t* in =
          picture.pixels.data() + static_cast<size_t>(y / 2) * static_cast<size_t>(picture.width);
      uint32_t* out =
          surface.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(surface.width);
      for (int x = 0; x < surface.width; ++x) out[x] = in[x / 2];
    }
    return surface;
  };
  if (view.cropped) {
    CroppedSurface cropped;
    cropped.width = width;
    cropped.height = height;
    cropped.left = 2 * view.cropped->left;
    cropped.top = 2 * view.cropped->top;
    cropped.box = doubled(view.cropped->box);
    Bitmap bitmap;
    bitmap.cropped = std::make_shared<const CroppedSurface>(std::move(cropped));
    return addBitmap(std::move(bitmap));
  }
  return addBitmap(doubled(*view.full));
}

HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* pixels) {
  if (!pixels || !validSize(width, height)) return 0;
  Surface surface;
  surface.width = width;
  surface.height = height;
  surface.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint32_t& p : surface.pixels) p |= kOpaque;
  return addBitmap(std::move(surface));
}

namespace {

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

int MaskedBlt(HDC dst, int x, int y, int width, int height, HDC sprite, HDC mask) {
  Bitmap* toBitmap = selectedBitmap(dst);
  const Bitmap* spriteBitmap = selectedBitmap(sprite);
  const Bitmap* maskBitmap = selectedBitmap(mask);
  // One pass needs both pictures, a sprite of 32-bit pixels (cropped or not), a mask not cropped,
  // and the same block of each left after clipping; anything else goes as the two transfers.
  const auto twoTransfers = [&] {
    const int anded = BitBlt(dst, x, y, width, height, mask, 0, 0, SRCAND);
    const int ored = BitBlt(dst, x, y, width, height, sprite, 0, 0, SRCPAINT);
    return anded | ored;
  };
  if (!toBitmap || !spriteBitmap || !maskBitmap || spriteBitmap->mono || maskBitmap->cropped ||
      toBitmap == spriteBitmap || toBitmap == maskBitmap)
    return twoTransfers();
  Surface* to = &ownSurface(*toBitmap);
  const PixelsView s = viewOf(*spriteBitmap);
  const PixelsView m = viewOf(*maskBitmap);
  const Transfer t =
      clipTransfer(x, y, width, height, 0, 0, to->width, to->height, s.width, s.height);
  const Transfer tm =
      clipTransfer(x, y, width, height, 0, 0, to->width, to->height, m.width, m.height);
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

Surface* SurfaceOf(HDC hdc) {
  Bitmap* bitmap = selectedBitmap(hdc);
  return bitmap ? &ownSurface(*bitmap) : nullptr;
}

bool SurfaceSize(HDC hdc, int* width, int* height) {
  const Bitmap* bitmap = selectedBitmap(hdc);
  if (!bitmap) return false;
  const PixelsView view = viewOf(*bitmap);
  *width = view.width;
  *height = view.height;
  return true;
}

int LiveDCs() {
  return static_cast<int>(tables().contexts.size());
}
int LiveBitmaps() {
  return static_cast<int>(tables().bitmaps.size());
}
int CreatedDCs() {
  return tables().createdDCs;
}

size_t HeldPixelBytes() {
  std::unordered_set<const void*> counted;
  size_t bytes = 0;
  for (const auto& [handle, bitmap] : tables().bitmaps) {
    const PixelsView view = viewOf(bitmap);
    const void* pixels = view.mono      ? static_cast<const void*>(view.mono)
                         : view.cropped ? static_cast<const void*>(view.cropped)
                                        : static_cast<const void*>(view.full);
    if (!counted.insert(pixels).second) continue;
    bytes += view.mono      ? view.mono->bits.size()
             : view.cropped ? view.cropped->box.pixels.size() * sizeof(uint32_t)
                            : view.full->pixels.size() * sizeof(uint32_t);
  }
  return bytes;
}

}  // namespace gdi

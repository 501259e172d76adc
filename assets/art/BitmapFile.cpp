// SPDX-License-Identifier: GPL-3.0-or-later
#include "art/BitmapFile.h"

#include <cstring>

#include "platform/LittleEndian.h"

namespace art {
namespace {

using littleendian::Get16;
using littleendian::Get32;
using littleendian::Put16;
using littleendian::Put32;

// BITMAPINFOHEADER: 40 bytes, no compression, 72 dpi (2835 pixels per metre).
void PutInfoHeader(std::vector<uint8_t>& out, int width, int height, int bits,
                   uint32_t imageBytes) {
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));
  Put16(out, 1);
  Put16(out, uint32_t(bits));
  Put32(out, 0);
  Put32(out, imageBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  // No colours used and none important: no palette follows, so the pixels start right after this
  // header.
  Put32(out, 0);
  Put32(out, 0);
}

}  // namespace

// Converting first gives every row the QRgb layout that the casts below read, whatever format the
// caller's image has.
std::vector<uint8_t> EncodeBmp24(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int width = image.width();
  const int height = image.height();
  // Rows are rounded up to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t imageBytes = stride * uint32_t(height);
  std::vector<uint8_t> out;
  out.reserve(54 + imageBytes);
  out.push_back('B');
  out.push_back('M');
  // The whole file's size: a 14-byte file header, the 40-byte info header and the pixels.
  Put32(out, 54 + imageBytes);
  Put32(out, 0);
  // Where the pixels begin; DecodeBmp24 finds them through this field.
  Put32(out, 54);
  PutInfoHeader(out, width, height, 24, imageBytes);
  // A positive height means the last row comes first.
  for (int y = height - 1; y >= 0; --y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      out.push_back(uint8_t(qBlue(row[x])));
      out.push_back(uint8_t(qGreen(row[x])));
      out.push_back(uint8_t(qRed(row[x])));
    }
    // Zero bytes fill the row up to the stride, one of them at a width of 5.
    for (uint32_t pad = uint32_t(width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> EncodeIco32(const std::vector<QImage>& sources) {
  std::vector<QImage> images;
  for (const QImage& source : sources)
    images.push_back(source.convertToFormat(QImage::Format_ARGB32));
  // One bit per pixel, rounded up to whole 32-bit words: a width of 48 takes two words, 8 bytes.
  auto maskStride = [](const QImage& image) { return ((uint32_t(image.width()) + 31) / 32) * 4; };
  // Header, colour rows and mask rows. A 48 x 48 image takes 40 + 9216 + 384 = 9640 bytes. The
  // directory's offsets rest on this sum, so it must match what the second loop writes.
  auto imageBytes = [&](const QImage& image) {
    return 40 + uint32_t(image.width() * image.height() * 4) +
           maskStride(image) * uint32_t(image.height());
  };
  std::vector<uint8_t> out;
  // ICONDIR, then one ICONDIRENTRY per image, then the images in the same order.
  Put16(out, 0);
  // Type 1 marks an icon.
  Put16(out, 1);
  Put16(out, uint32_t(images.size()));
  // The first image starts right after the directory: with two images, at 6 + 32 = 38.
  uint32_t offset = 6 + 16 * uint32_t(images.size());
  for (const QImage& image : images) {
    // A size of 256 is written as 0.
    out.push_back(uint8_t(image.width() & 0xFF));
    out.push_back(uint8_t(image.height() & 0xFF));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, imageBytes(image));
    Put32(out, offset);
    offset += imageBytes(image);
  }
  for (const QImage& image : images) {
    const int width = image.width();
    const int height = image.height();
    const uint32_t stride = maskStride(image);
    // The image's header counts the colour rows and the mask rows together: twice the height.
    PutInfoHeader(out, width, height * 2, 32, imageBytes(image) - 40);
    // Four bytes a pixel keep these rows aligned without padding.
    for (int y = height - 1; y >= 0; --y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < width; ++x) {
        out.push_back(uint8_t(qBlue(row[x])));
        out.push_back(uint8_t(qGreen(row[x])));
        out.push_back(uint8_t(qRed(row[x])));
        out.push_back(uint8_t(qAlpha(row[x])));
      }
    }
    for (int y = height - 1; y >= 0; --y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      std::vector<uint8_t> bits(stride, 0);
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      for (int x = 0; x < width; ++x)
        if (qAlpha(row[x]) == 0) bits[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      out.insert(out.end(), bits.begin(), bits.end());
    }
  }
  return out;
}

std::vector<uint8_t> EncodeIco32(const QImage& image) {
  return EncodeIco32(std::vector<QImage>{image});
}

QImage DecodeBmp24(const std::vector<uint8_t>& bytes) {
  // 54 bytes cover every header field read below.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return QImage();
  const uint8_t* info = bytes.data() + 14;
  const int32_t width = int32_t(Get32(info + 4));
  const int32_t rawHeight = int32_t(Get32(info + 8));
  const uint32_t offset = Get32(bytes.data() + 10);
  if (Get32(info) < 40 || Get16(info + 14) != 24 || Get32(info + 16) != 0) return QImage();
  // The range check comes before the negation, which would overflow for the lowest 32-bit value.
  if (width <= 0 || width > 65535 || rawHeight == 0 || rawHeight < -65535 || rawHeight > 65535)
    return QImage();
  const int height = rawHeight < 0 ? -rawHeight : rawHeight;
  // In 64 bits, because the largest accepted picture needs about 12.9 billion bytes, more than 32
  // bits can count.
  const uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  if (uint64_t(offset) + stride * uint64_t(height) > bytes.size()) return QImage();
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    // A positive height stores the bottom row first: with three rows, y = 0 reads file row 2.
    const int fileRow = rawHeight > 0 ? height - 1 - y : y;
    const uint8_t* p = bytes.data() + offset + stride * uint64_t(fileRow);
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x, p += 3) row[x] = qRgb(p[2], p[1], p[0]);
  }
  return image;
}

}  // namespace art

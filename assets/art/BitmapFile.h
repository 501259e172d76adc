// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two picture file formats the game reads, written byte by byte: .bmp (24 bits per pixel,
// uncompressed, rows bottom-up and padded to four bytes) and .ico (32-bit images with alpha, each
// followed by its one-bit AND mask). Every number is little-endian.

#include <QImage>
#include <cstdint>
#include <vector>

namespace art {

// A 24-bit bottom-up BI_RGB bitmap file of the image (alpha ignored).
std::vector<uint8_t> EncodeBmp24(const QImage& image);

// An icon file holding the images in this order (readers that take one take the first); each is
// converted to 32-bit ARGB, and its AND mask is set (transparent) wherever alpha is 0.
std::vector<uint8_t> EncodeIco32(const std::vector<QImage>& images);
std::vector<uint8_t> EncodeIco32(const QImage& image);

// Reads back what EncodeBmp24 writes (24-bit, bottom-up or top-down, uncompressed); a null image
// when the bytes are anything else or are cut short.
QImage DecodeBmp24(const std::vector<uint8_t>& bytes);

}  // namespace art

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian numbers, as the game's file formats store them (.bmp, .ico, .wav and scores.dat):
// appended to a byte buffer, or read from bytes whose bounds the caller has checked.

#include <cstdint>

namespace littleendian {

// The lowest 16 or 32 bits of v, lowest byte first; Bytes is any byte container with push_back.
template <class Bytes>
void Put16(Bytes& out, uint32_t v) {
  using Byte = typename Bytes::value_type;
  out.push_back(static_cast<Byte>(v & 0xFF));
  out.push_back(static_cast<Byte>((v >> 8) & 0xFF));
}

template <class Bytes>
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

inline uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace littleendian

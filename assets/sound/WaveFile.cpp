// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/WaveFile.h"

#include <cstring>

#include "platform/LittleEndian.h"

namespace sfx {
namespace {

using littleendian::Get16;
using littleendian::Get32;
using littleendian::Put16;
using littleendian::Put32;

// Turns interleaved 16-bit samples into the bytes of a complete wave file, and reads such bytes
// back. The encoder knows every size from the sample count, so it writes a fixed 44-byte header
// and then the samples in one pass. The parser walks the chunks with a byte offset, checks each
// size before it reads, and reports the first inconsistency in its result instead of throwing.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> EncodeWave(const std::vector<int16_t>& interleaved, int channels,
                                int sampleRate) {
  const uint32_t dataBytes = uint32_t(interleaved.size() * 2);
  const uint32_t blockAlign = uint32_t(channels) * 2;
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own 8 bytes, so the 44-byte header counts as 36: 12 data bytes
  // give 48 here in a file of 56 bytes.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, uint32_t(channels));
  Put32(out, uint32_t(sampleRate));
  Put32(out, uint32_t(sampleRate) * blockAlign);
  Put16(out, blockAlign);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : interleaved) Put16(out, uint16_t(s));
  return out;
}

WaveInfo ParseWave(const std::vector<uint8_t>& bytes) {
  WaveInfo info;
  // Returns a copy of info, in which fields read before the failure stay filled in.
  auto fail = [&](const char* why) {
    info.ok = false;
    info.error = why;
    return info;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("not a RIFF WAVE file");
  // Added in 64 bits, so that a size near the 32-bit limit cannot wrap round to match.
  if (uint64_t(Get32(bytes.data() + 4)) + 8 != bytes.size())
    return fail("the RIFF size does not match the file's length");
  bool haveFormat = false;
  bool haveData = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + at;
    const uint64_t size = Get32(chunk + 4);
    if (at + 8 + size > bytes.size()) return fail("a chunk runs past the end of the file");
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return fail("the format chunk is too short");
      info.formatTag = int(Get16(body));
      info.channels = int(Get16(body + 2));
      info.sampleRate = int(Get32(body + 4));
      info.byteRate = int(Get32(body + 8));
      info.blockAlign = int(Get16(body + 12));
      info.bitsPerSample = int(Get16(body + 14));
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return fail("the data chunk comes before the format chunk");
      // Other sample sizes still parse as ok, but leave samples empty.
      if (info.bitsPerSample == 16) {
        if (size % 2 != 0) return fail("the data chunk holds half a sample");
        info.samples.resize(size / 2);
        for (size_t i = 0; i < info.samples.size(); ++i)
          info.samples[i] = int16_t(Get16(body + 2 * i));
      }
      haveData = true;
    }
    // A size of 5 moves the offset by 14: 8 of header, 5 of body and 1 of padding.
    at += 8 + size + (size & 1);  // chunks are padded to an even length
  }
  if (!haveFormat) return fail("no format chunk");
  if (!haveData) return fail("no data chunk");
  info.ok = true;
  return info;
}

}  // namespace sfx

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The RIFF wave format, written byte by byte: a 16-byte PCM "fmt " chunk and one "data" chunk,
// every number little-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

// A complete .wav file of interleaved 16-bit PCM samples.
std::vector<uint8_t> EncodeWave(const std::vector<int16_t>& interleaved, int channels,
                                int sampleRate);

// What a parsed .wav file holds; ok is false, with a reason, when the bytes are not a PCM wave.
struct WaveInfo {
  bool ok = false;
  std::string error;
  int formatTag = 0;
  int channels = 0;
  int sampleRate = 0;
  int byteRate = 0;
  int blockAlign = 0;
  int bitsPerSample = 0;
  std::vector<int16_t> samples;  // interleaved, only for 16-bit files
};

// Reads a wave file's chunks, skipping unknown ones, and checks every size against the bytes.
WaveInfo ParseWave(const std::vector<uint8_t>& bytes);

}  // namespace sfx

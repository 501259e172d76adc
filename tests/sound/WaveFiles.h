// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small .wav files made by the tests themselves: 16-bit PCM with samples the tests can recognise in
// the mixed output, and damaged variants of them.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/LittleEndian.h"
#include "platform/audio.h"

namespace wavefiles {

using littleendian::Put16;
using littleendian::Put32;

inline void putTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

struct WaveHeader {
  uint16_t formatTag = 1;  // PCM
  uint16_t channels = 2;
  uint32_t frequency = audio::kFrequency;
  uint16_t bitsPerSample = 16;
};

// A RIFF/WAVE file with one fmt chunk and one data chunk holding the interleaved samples.
inline std::vector<uint8_t> WaveBytes(const std::vector<int16_t>& samples,
                                      const WaveHeader& h = {}) {
  const uint16_t blockAlign = static_cast<uint16_t>(h.channels * h.bitsPerSample / 8);
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  Put32(out, 4 + 8 + 16 + 8 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, h.formatTag);
  Put16(out, h.channels);
  Put32(out, h.frequency);
  Put32(out, h.frequency * blockAlign);
  Put16(out, blockAlign);
  Put16(out, h.bitsPerSample);
  putTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

// Stereo frames whose left sample counts 1, 2, 3 ... (so the first frame of every play can be
// found in the output) and whose right sample is right (0: the sound is heard on the left only).
inline std::vector<int16_t> LeftRamp(int frames, int16_t right = 0) {
  std::vector<int16_t> s;
  for (int i = 0; i < frames; ++i) {
    s.push_back(static_cast<int16_t>(i + 1));
    s.push_back(right);
  }
  return s;
}

// The same with the channels swapped: the count on the right.
inline std::vector<int16_t> RightRamp(int frames) {
  std::vector<int16_t> s;
  for (int i = 0; i < frames; ++i) {
    s.push_back(0);
    s.push_back(static_cast<int16_t>(i + 1));
  }
  return s;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Files that are not a sound, each in its own way.
struct DamagedWave {
  const char* name;
  std::vector<uint8_t> bytes;
};

inline std::vector<DamagedWave> DamagedWaves() {
  const std::vector<uint8_t> good = WaveBytes(LeftRamp(100));
  std::vector<DamagedWave> all;
  all.push_back({"empty", {}});
  all.push_back({"text", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', '\n'}});
  all.push_back({"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
  {
    // RIFF and WAVE, then noise where the chunks should be.
    std::vector<uint8_t> b(good.begin(), good.begin() + 12);
    for (int i = 0; i < 64; ++i) b.push_back(static_cast<uint8_t>(i * 37 + 11));
    all.push_back({"no chunks", b});
  }
  {
    std::vector<uint8_t> b(good.begin(), good.begin() + 36);  // RIFF, WAVE and fmt, no data
    all.push_back({"no data chunk", b});
  }
  all.push_back({"unknown format tag", WaveBytes(LeftRamp(100), {.formatTag = 0x7777})});
  all.push_back({"no channels", WaveBytes(LeftRamp(100), {.channels = 0})});
  all.push_back({"no sample rate", WaveBytes(LeftRamp(100), {.frequency = 0})});
  all.push_back({"3 bits per sample", WaveBytes(LeftRamp(100), {.bitsPerSample = 3})});
  {
    // The fmt chunk claims to run far beyond the end of the file.
    std::vector<uint8_t> b = good;
    b[16] = 0xFF;
    b[17] = 0xFF;
    b[18] = 0xFF;
    b[19] = 0x7F;
    all.push_back({"fmt chunk too long", b});
  }
  return all;
}

}  // namespace wavefiles

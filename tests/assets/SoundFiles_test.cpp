// SPDX-License-Identifier: GPL-3.0-or-later
// The generated sounds in the program folder: the wave format the sound table describes, loud but
// unclipped, starting at once, short, and each one its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "AssetFiles.h"
#include "art/GameFiles.h"
#include "platform/audio.h"

using namespace assets_test;

namespace {

constexpr int kRate = 22050;

struct Wave {
  std::vector<int16_t> samples;  // interleaved left, right
  int frames() const { return int(samples.size() / 2); }
};

// Checks the 44-byte header field by field and returns the samples.
Wave ReadWave(const std::string& name) {
  Wave wave;
  const std::vector<uint8_t> b = ReadBytes(GameFile("Sounds/" + name));
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return wave;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(b, 16), 16u);
  EXPECT_EQ(Le16(b, 20), 1u);  // PCM
  EXPECT_EQ(Le16(b, 22), 2u);
  EXPECT_EQ(Le32(b, 24), uint32_t(kRate));
  EXPECT_EQ(Le32(b, 28), uint32_t(kRate * 4));
  EXPECT_EQ(Le16(b, 32), 4u);
  EXPECT_EQ(Le16(b, 34), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(Le32(b, 40), b.size() - 44);
  EXPECT_EQ((b.size() - 44) % 4, 0u);
  for (size_t at = 44; at + 1 < b.size(); at += 2) wave.samples.push_back(int16_t(Le16(b, at)));
  return wave;
}

double Seconds(const Wave& w) {
  return double(w.frames()) / kRate;
}

}  // namespace

TEST(SoundFiles, EverySoundTheGameNamesExistsUnderItsExactName) {
  std::set<std::string> listed;
  for (const auto& entry : std::filesystem::directory_iterator(GameFile("Sounds")))
    listed.insert(entry.path().filename().string());
  for (const std::string& name : ExpectedSoundNames()) EXPECT_TRUE(listed.count(name)) << name;
  std::vector<std::string> made;
  for (const std::string& path : art::GameFileNames())
    if (path.rfind("Sounds/", 0) == 0) made.push_back(path.substr(7));
  std::vector<std::string> expected = ExpectedSoundNames();
  std::sort(made.begin(), made.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(made, expected);
}

TEST(SoundFiles, EachIsLoudShortCleanAndStartsAtOnce) {
  // The shot peaks highest, near -9 dBFS, leaving room for four more sounds on top of it; the
  // softest call peaks near -22 dBFS.
  const double loudest = std::pow(10.0, -8.5 / 20) * 32767;
  const double softest = std::pow(10.0, -23.0 / 20) * 32767;
  for (const std::string& name : ExpectedSoundNames()) {
    SCOPED_TRACE(name);
    const Wave w = ReadWave(name);
    ASSERT_GT(w.frames(), 0);
    int peak = 0;
    double energy = 0;
    for (int16_t s : w.samples) {
      peak = std::max(peak, std::abs(int(s)));
      energy += double(s) * s;
    }
    EXPECT_LE(peak, loudest) << "too close to clipping";
    EXPECT_GE(peak, softest) << "quieter than the others";
    const double rms = std::sqrt(energy / double(w.samples.size())) / 32768;
    EXPECT_GT(rms, 0.015) << "next to silent";
    // The first sample above -40 dBFS comes within 5 ms.
    int first = 0;
    while (first < w.frames() && std::abs(int(w.samples[size_t(2 * first)])) < 328 &&
           std::abs(int(w.samples[size_t(2 * first + 1)])) < 328)
      ++first;
    EXPECT_LE(first, kRate * 5 / 1000);
    // It ends at rest, not with a click.
    EXPECT_LT(std::abs(int(w.samples[w.samples.size() - 1])), 64);
    EXPECT_LT(std::abs(int(w.samples[w.samples.size() - 2])), 64);
    EXPECT_LT(Seconds(w), 1.5);
  }
}

TEST(SoundFiles, TheShotIsUnderFourTenthsOfASecondAndTheGunSoundsAreShort) {
  EXPECT_LT(Seconds(ReadWave("GUN_Fire.wav")), 0.4);
  EXPECT_LT(Seconds(ReadWave("GUN_Cock.wav")), 0.5);
  EXPECT_LT(Seconds(ReadWave("GUN_Empty.wav")), 0.2);
  for (int n = 1; n <= 7; ++n)
    EXPECT_LT(Seconds(ReadWave("Bird" + std::to_string(n) + ".wav")), 0.8);
}

TEST(SoundFiles, TheBirdCallsAndTheExplosionsAreEachTheirOwn) {
  // Distinct in length or in what they play: no two share a waveform.
  for (const auto& [stem, count] : {std::pair{"Bird", 7}, std::pair{"Explosion", 4}}) {
    std::vector<Wave> waves;
    for (int n = 1; n <= count; ++n) waves.push_back(ReadWave(stem + std::to_string(n) + ".wav"));
    for (int i = 0; i < count; ++i)
      for (int j = i + 1; j < count; ++j) {
        const Wave& a = waves[size_t(i)];
        const Wave& b = waves[size_t(j)];
        const size_t n = std::min(a.samples.size(), b.samples.size());
        double same = 0, total = 0;
        for (size_t k = 0; k < n; ++k) {
          same += double(a.samples[k]) * b.samples[k];
          total +=
              std::sqrt(double(a.samples[k]) * a.samples[k] * double(b.samples[k]) * b.samples[k]);
        }
        EXPECT_LT(std::abs(same), total * 0.5) << stem << i + 1 << " and " << stem << j + 1;
      }
  }
}

TEST(SoundFiles, TheSoundPlatformLoadsEveryOne) {
  std::string error;
  ASSERT_TRUE(audio::OpenDevice(&error)) << error;
  for (const std::string& name : ExpectedSoundNames()) {
    audio::Chunk* chunk = audio::LoadWav(GameFile("Sounds/" + name), &error);
    EXPECT_NE(chunk, nullptr) << name << ": " << error;
    audio::FreeChunk(chunk);
  }
  audio::CloseDevice();
}

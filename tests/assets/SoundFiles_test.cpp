// SPDX-License-Identifier: GPL-3.0-or-later
// The generated sounds in the program folder: the wave format the sound table describes, loud but
// unclipped, starting at once, short, and each one its own; balanced as a player hears them
// (BS.1770 loudness, on full range and on small speakers), a shot that cracks, explosions that hit
// and survive small speakers, and calls voiced like birds.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "AssetFiles.h"
#include "art/GameFiles.h"
#include "platform/audio.h"
#include "sound/Analysis.h"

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
  // Every sound alone peaks below -6.5 dBFS, under the knee of the mixer's safety stage, so one
  // sound alone reaches the speaker exactly as written; the softest call peaks near -26 dBFS.
  const double loudest = std::pow(10.0, -6.5 / 20) * 32767;
  const double softest = std::pow(10.0, -27.0 / 20) * 32767;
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

namespace {

sfx::Channels ReadChannels(const std::string& name) {
  return sfx::FromPcm16(ReadWave(name).samples, kRate);
}

// What each sound is to a player, and so the rules its loudness and its spectrum follow.
enum class Role { Shot, Mechanism, Call, Explosion };

struct SoundCase {
  const char* name;  // the test's name
  const char* file;
  Role role;
};

void PrintTo(const SoundCase& c, std::ostream* os) {
  *os << c.file;
}

// The RMS of each 5 ms stretch of both channels.
std::vector<double> Envelope5ms(const sfx::Channels& c) {
  const size_t step = kRate / 200;
  std::vector<double> out;
  for (size_t at = 0; at + step <= c.frames(); at += step) {
    double e = 0;
    for (size_t i = at; i < at + step; ++i) e += c.left[i] * c.left[i] + c.right[i] * c.right[i];
    out.push_back(std::sqrt(e / double(2 * step)));
  }
  return out;
}

class SoundAsHeard : public ::testing::TestWithParam<SoundCase> {
 protected:
  struct Loudness {
    double fullRange;
    double smallSpeaker;
  };
  static Loudness loudnessOf(const std::string& file) {
    const sfx::Channels c = ReadChannels(file);
    return {sfx::MomentaryLoudness(c, sfx::Playback::FullRange),
            sfx::MomentaryLoudness(c, sfx::Playback::SmallSpeaker)};
  }
};

TEST_P(SoundAsHeard, FollowsTheRulesOfItsRole) {
  const SoundCase& c = GetParam();
  const Loudness shot = loudnessOf("GUN_Fire.wav");
  const Loudness own = loudnessOf(c.file);
  const double full = own.fullRange - shot.fullRange;  // LU from the shot
  const double small = own.smallSpeaker - shot.smallSpeaker;
  const sfx::Channels sound = ReadChannels(c.file);
  switch (c.role) {
    case Role::Shot: {
      // A crack on top of the body: bright in its first 50 ms.
      const double centroid = sfx::Centroid(sfx::PowerSpectrum(sound, 0, kRate / 20));
      EXPECT_GE(centroid, 800.0) << "a thud, not a crack";
      // Loud enough to be heard over a busy game, but far from clipping alone.
      EXPECT_GT(own.fullRange, -24.0);
      EXPECT_LT(own.fullRange, -16.0);
      break;
    }
    case Role::Mechanism:
      EXPECT_LE(full, -6.0) << "full range";
      EXPECT_LE(small, -6.0) << "small speaker";
      EXPECT_GE(full, -15.0) << "lost under the birds";
      break;
    case Role::Call: {
      EXPECT_LE(full, -4.0) << "full range: a call must not out-shout the gun";
      EXPECT_LE(small, -3.0) << "small speaker";
      EXPECT_GE(full, -12.0) << "lost under the rest";
      // Voiced like a bird: harmonics or noise around the strongest partial, and a pitch that
      // moves; a bare sine, however it glides, and a pair of steady tones fail.
      const sfx::PitchContour contour = sfx::TrackPitch(sound);
      EXPECT_GE(contour.beyondStrongest, 0.15) << "a bare tone";
      EXPECT_GE(contour.span(), 1.2) << "a pitch that hardly moves";
      EXPECT_GE(contour.moving(), 0.5) << "steady tones";
      break;
    }
    case Role::Explosion: {
      // A hit cuts the shot off, so the explosion alone answers it: no weaker than a miss.
      EXPECT_GE(full, -1.5) << "full range";
      EXPECT_GE(small, -1.5) << "small speaker";
      EXPECT_GT(sfx::ShareAbove(sfx::PowerSpectrum(sound, 0, sound.frames()), 150.0), 0.5)
          << "most of it below 150 Hz, lost on small speakers";
      // It opens with an impact: its loudest 5 ms come within the first 30 ms and stand well
      // above what follows.
      const std::vector<double> env = Envelope5ms(sound);
      ASSERT_GT(env.size(), 60u);
      const auto loudest = std::max_element(env.begin(), env.end());
      EXPECT_LT(loudest - env.begin(), 6) << "no impact in the first 30 ms";
      std::vector<double> after(env.begin() + 6, env.begin() + 60);
      std::nth_element(after.begin(), after.begin() + long(after.size() / 2), after.end());
      EXPECT_GE(20 * std::log10(*loudest / after[after.size() / 2]), 6.0)
          << "no transient over the body";
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    GameSounds, SoundAsHeard,
    ::testing::Values(
        SoundCase{"shot", "GUN_Fire.wav", Role::Shot},
        SoundCase{"reload", "GUN_Cock.wav", Role::Mechanism},
        SoundCase{"emptyGun", "GUN_Empty.wav", Role::Mechanism},
        SoundCase{"call1", "Bird1.wav", Role::Call}, SoundCase{"call2", "Bird2.wav", Role::Call},
        SoundCase{"call3", "Bird3.wav", Role::Call}, SoundCase{"call4", "Bird4.wav", Role::Call},
        SoundCase{"call5", "Bird5.wav", Role::Call}, SoundCase{"call6", "Bird6.wav", Role::Call},
        SoundCase{"call7", "Bird7.wav", Role::Call},
        SoundCase{"explosion1", "Explosion1.wav", Role::Explosion},
        SoundCase{"explosion2", "Explosion2.wav", Role::Explosion},
        SoundCase{"explosion3", "Explosion3.wav", Role::Explosion},
        SoundCase{"explosion4", "Explosion4.wav", Role::Explosion}),
    [](const ::testing::TestParamInfo<SoundCase>& p) { return std::string(p.param.name); });

// ffmpeg's ebur128 filter as a second opinion: the loudest momentary loudness it reports (every
// 100 ms, at 48 kHz after resampling) for the file with silence around it, optionally through the
// small-speaker model built from its own two-pole high-pass filters.
double FfmpegMomentary(const std::string& path, bool smallSpeaker) {
  QProcess ffmpeg;
  const QString filters = QString("adelay=400|400,apad=pad_dur=0.6,%1ebur128=framelog=verbose")
                              .arg(smallSpeaker ? "highpass=f=200,highpass=f=200," : "");
  ffmpeg.start("ffmpeg", {"-v", "verbose", "-nostats", "-hide_banner", "-i",
                          QString::fromStdString(path), "-af", filters, "-f", "null", "-"});
  if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) return NAN;
  const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
  double loudest = -200;
  QRegularExpressionMatchIterator m = QRegularExpression(R"(M:\s*(-?[0-9.]+))").globalMatch(log);
  while (m.hasNext()) loudest = std::max(loudest, m.next().captured(1).toDouble());
  return loudest;
}

TEST(SoundLoudness, AgreesWithFfmpegsEbur128OnEverySound) {
  // Ours slides sample by sample and so finds a loudest window at least as loud as ffmpeg's
  // 100 ms steps; the two K-weightings differ a little near 11 kHz.
  for (const std::string& name : ExpectedSoundNames()) {
    SCOPED_TRACE(name);
    const sfx::Channels c = ReadChannels(name);
    for (const bool small : {false, true}) {
      const double theirs = FfmpegMomentary(GameFile("Sounds/" + name), small);
      ASSERT_FALSE(std::isnan(theirs)) << "ffmpeg did not run";
      const double ours =
          sfx::MomentaryLoudness(c, small ? sfx::Playback::SmallSpeaker : sfx::Playback::FullRange);
      EXPECT_NEAR(ours, theirs + 0.2, 0.45) << (small ? "small speaker" : "full range");
    }
  }
}

}  // namespace

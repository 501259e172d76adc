// SPDX-License-Identifier: GPL-3.0-or-later
// The game's own sounds together: their levels make sense to a player, and the device, which adds
// the channels and saturates, never reaches full scale when several of them play at once.

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>

#include "platform/LittleEndian.h"
#include "sound/DSound.h"
#include "sound/Sound.h"
#include "sound/SoundFixture.h"
#include "sound/modSound.h"

namespace {

constexpr int kRate = 22050;
constexpr size_t kLevelWindow = kRate / 20;  // 50 ms

// A generated sound as the build wrote it into the program folder.
struct GameWave {
  std::vector<int16_t> samples;  // interleaved left, right
  size_t frames() const { return samples.size() / 2; }
};

std::string GameSoundPath(const std::string& name) {
  return std::string(QUELPY_GAME_DIR) + "/Sounds/" + name;
}

// The samples of the file's data chunk (the file's layout is checked elsewhere).
GameWave ReadGameWave(const std::string& name) {
  GameWave wave;
  QFile file(QString::fromStdString(GameSoundPath(name)));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  const QByteArray b = file.readAll();
  const auto* bytes = reinterpret_cast<const uint8_t*>(b.constData());
  auto u32 = [&](qsizetype at) { return littleendian::Get32(bytes + at); };
  for (qsizetype at = 12; at + 8 <= b.size();
       at += 8 + qsizetype(u32(at + 4) + (u32(at + 4) & 1))) {
    if (b.mid(at, 4) != "data") continue;
    const qsizetype end = std::min(b.size(), at + 8 + qsizetype(u32(at + 4)));
    for (qsizetype s = at + 8; s + 1 < end; s += 2)
      wave.samples.push_back(static_cast<int16_t>(littleendian::Get16(bytes + s)));
    break;
  }
  EXPECT_FALSE(wave.samples.empty()) << name << " holds no samples";
  return wave;
}

int Peak(const GameWave& w) {
  int peak = 0;
  for (int16_t s : w.samples) peak = std::max(peak, std::abs(int(s)));
  return peak;
}

// The RMS of the loudest 50 ms over both channels, in dB relative to full scale.
double LoudestLevelDb(const GameWave& w) {
  std::vector<double> prefix{0.0};
  for (size_t f = 0; f < w.frames(); ++f) {
    const double l = w.samples[2 * f], r = w.samples[2 * f + 1];
    prefix.push_back(prefix.back() + (l * l + r * r) / 2);
  }
  // A sound shorter than the window counts as followed by silence.
  double loudest = w.frames() < kLevelWindow ? prefix.back() : 0.0;
  for (size_t f = kLevelWindow; f < prefix.size(); ++f)
    loudest = std::max(loudest, prefix[f] - prefix[f - kLevelWindow]);
  return 10 * std::log10(loudest / double(kLevelWindow) / (32768.0 * 32768.0));
}

std::vector<std::string> GameSoundNames() {
  std::vector<std::string> names = {"GUN_Fire.wav", "GUN_Cock.wav", "GUN_Empty.wav"};
  for (int n = 1; n <= 7; ++n) names.push_back("Bird" + std::to_string(n) + ".wav");
  for (int n = 1; n <= 4; ++n) names.push_back("Explosion" + std::to_string(n) + ".wav");
  return names;
}

// The five sounds with the largest peaks: the five that come closest to full scale together.
std::vector<std::string> LoudestFive() {
  std::vector<std::pair<int, std::string>> byPeak;
  for (const std::string& name : GameSoundNames())
    byPeak.emplace_back(Peak(ReadGameWave(name)), name);
  std::sort(byPeak.rbegin(), byPeak.rend());
  std::vector<std::string> five;
  for (size_t i = 0; i < 5 && i < byPeak.size(); ++i) five.push_back(byPeak[i].second);
  return five;
}

TEST(SoundLevels, AnyFiveSoundsTogetherStayBelowFullScale) {
  std::vector<int> peaks;
  for (const std::string& name : GameSoundNames()) peaks.push_back(Peak(ReadGameWave(name)));
  std::sort(peaks.rbegin(), peaks.rend());
  ASSERT_GE(peaks.size(), 5u);
  int sum = 0;
  for (size_t i = 0; i < 5; ++i) sum += peaks[i];
  // 32767 itself is a clipped sample in the mix: the sum must stay below it.
  EXPECT_LT(sum, 32767) << "the five largest peaks: " << peaks[0] << " " << peaks[1] << " "
                        << peaks[2] << " " << peaks[3] << " " << peaks[4];
}

// What each sound is to a player, and so where its level belongs relative to the shot's.
enum class Role { Shot, Mechanism, Call, Explosion };

struct LevelCase {
  const char* name;  // the test's name
  const char* file;
  Role role;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << c.file;
}

class SoundLevel : public ::testing::TestWithParam<LevelCase> {
 protected:
  static void SetUpTestSuite() {
    for (const std::string& name : GameSoundNames())
      sLevels[name] = LoudestLevelDb(ReadGameWave(name));
  }
  static double levelOf(const std::string& file) { return sLevels.at(file); }
  static double loudestCall() {
    double loudest = -200;
    for (int n = 1; n <= 7; ++n)
      loudest = std::max(loudest, levelOf("Bird" + std::to_string(n) + ".wav"));
    return loudest;
  }
  static inline std::map<std::string, double> sLevels;
};

TEST_P(SoundLevel, SitsWhereItsRoleWantsIt) {
  const LevelCase& c = GetParam();
  const double shot = levelOf("GUN_Fire.wav");
  const double level = levelOf(c.file);
  const double below = shot - level;  // dB under the shot
  switch (c.role) {
    case Role::Shot:
      for (const std::string& other : GameSoundNames())
        if (other != c.file) {
          EXPECT_GE(shot - levelOf(other), 3.0) << other << " is too loud";
        }
      break;
    case Role::Mechanism:
      EXPECT_LE(below, 15.0) << "too quiet to be heard over the birds";
      EXPECT_GE(below, 3.0);
      break;
    case Role::Call:
      EXPECT_GE(below, 6.0) << "too loud for a bird far away";
      EXPECT_LE(below, 12.0) << "lost under the rest";
      break;
    case Role::Explosion:
      EXPECT_GE(below, 3.0) << "as loud as the shot";
      EXPECT_GT(level, loudestCall()) << "quieter than a bird's call";
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    GameSounds, SoundLevel,
    ::testing::Values(
        LevelCase{"shot", "GUN_Fire.wav", Role::Shot},
        LevelCase{"reload", "GUN_Cock.wav", Role::Mechanism},
        LevelCase{"emptyGun", "GUN_Empty.wav", Role::Mechanism},
        LevelCase{"call1", "Bird1.wav", Role::Call}, LevelCase{"call2", "Bird2.wav", Role::Call},
        LevelCase{"call3", "Bird3.wav", Role::Call}, LevelCase{"call4", "Bird4.wav", Role::Call},
        LevelCase{"call5", "Bird5.wav", Role::Call}, LevelCase{"call6", "Bird6.wav", Role::Call},
        LevelCase{"call7", "Bird7.wav", Role::Call},
        LevelCase{"explosion1", "Explosion1.wav", Role::Explosion},
        LevelCase{"explosion2", "Explosion2.wav", Role::Explosion},
        LevelCase{"explosion3", "Explosion3.wav", Role::Explosion},
        LevelCase{"explosion4", "Explosion4.wav", Role::Explosion}),
    [](const ::testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

// Sounds of the game played through the sound table on SDL's disk driver, without its delay: the
// mix runs far faster than real time and lands in a file.
struct Start {
  std::string file;
  int afterMs;  // after the first sound of the mix
};

struct MixCase {
  const char* name;
  std::function<std::vector<Start>()> starts;
};

void PrintTo(const MixCase& c, std::ostream* os) {
  *os << c.name;
}

class GameMix : public DiskOutput, public ::testing::WithParamInterface<MixCase> {
 protected:
  void SetUp() override {
    mDelay.emplace("SDL_DISKAUDIODELAY", QByteArray("0"));
    DiskOutput::SetUp();
  }
  void TearDown() override {
    DiskOutput::TearDown();
    mDelay.reset();
  }

  Sound loadGameSound(const std::string& file) {
    EXPECT_TRUE(QFile::copy(QString::fromStdString(GameSoundPath(file)),
                            QString::fromStdString(fullPath(file))))
        << file;
    Sound s;
    s.load("\\Sounds\\" + file);
    EXPECT_NE(soundSlots[static_cast<size_t>(s.slot())].buffer, nullptr) << file;
    return s;
  }

  // Waits, without sleeping or yielding, for the device to reach the frame: it mixes a buffer in
  // tens of microseconds, so even a millisecond's sleep would overshoot by many, and on a machine
  // whose every core is busy a yield hands the core to another program for a whole time slice.
  static bool spinToFrame(uint64_t frame) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (audio::MixedFrames() < frame)
      if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
  }

  std::optional<ScopedEnv> mDelay;
};

TEST_P(GameMix, NoSampleReachesFullScale) {
  const std::vector<Start> starts = GetParam().starts();
  ASSERT_FALSE(starts.empty());
  std::vector<Sound> sounds;
  std::vector<uint64_t> lengths;
  int loudestPeak = 0;
  for (const Start& s : starts) {
    sounds.push_back(loadGameSound(s.file));
    const GameWave wave = ReadGameWave(s.file);
    lengths.push_back(wave.frames());
    loudestPeak = std::max(loudestPeak, Peak(wave));
  }
  ASSERT_FALSE(HasFailure());

  // A stall of this thread can let the device run far past a start; such a try is played out and
  // made again later in the stream, so the mix is heard as meant.
  const uint64_t late = 2 * bufferFrames();
  uint64_t from = 0, to = 0;
  bool landed = false;
  for (int attempt = 0; attempt < 10 && !landed; ++attempt) {
    const uint64_t origin = audio::MixedFrames() + 4 * bufferFrames();
    landed = true;
    from = UINT64_MAX;
    to = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
      const uint64_t target = origin + uint64_t(starts[i].afterMs) * kRate / 1000;
      ASSERT_TRUE(spinToFrame(target));
      const StreamPosition p = atStreamPosition([&] { PlaySnd(sounds[i]); });
      landed = landed && p.after <= target + late;
      from = std::min(from, p.before);
      to = std::max(to, p.after + lengths[i]);
    }
    ASSERT_TRUE(waitForFrame(to + 2 * bufferFrames()));
  }
  ASSERT_TRUE(landed) << "the device never let the sounds start where they were meant to";
  const MixedOutput out = closeAndRead();
  ASSERT_GE(out.frames(), to);

  size_t clipped = 0;
  for (int16_t s : out.samples)
    if (s == 32767 || s == -32768) ++clipped;
  EXPECT_EQ(clipped, 0u) << "samples at full scale in the mix";
  // The sounds may cancel a little where they overlap, but not by half.
  int mixPeak = 0;
  for (size_t f = from; f < to; ++f)
    mixPeak = std::max({mixPeak, std::abs(int(out.left(f))), std::abs(int(out.right(f)))});
  EXPECT_GE(mixPeak, loudestPeak / 2) << "the sounds did not reach the output at their level";
}

INSTANTIATE_TEST_SUITE_P(
    GameSounds, GameMix,
    ::testing::Values(
        MixCase{"loudestFiveTogether",
                [] {
                  std::vector<Start> starts;
                  for (const std::string& file : LoudestFive()) starts.push_back({file, 0});
                  return starts;
                }},
        // A hit bird explodes while the player fires again, reloads, and two birds call.
        MixCase{"explosionShotReloadAndTwoCalls",
                [] {
                  return std::vector<Start>{{"Explosion4.wav", 0},
                                            {"GUN_Fire.wav", 30},
                                            {"Bird2.wav", 50},
                                            {"GUN_Cock.wav", 80},
                                            {"Bird7.wav", 110}};
                }},
        MixCase{"longExplosionOverTwoCalls",
                [] {
                  return std::vector<Start>{
                      {"Bird6.wav", 0}, {"Bird2.wav", 20}, {"Explosion2.wav", 40}};
                }}),
    [](const ::testing::TestParamInfo<MixCase>& p) { return std::string(p.param.name); });

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The game's own sounds together: the device, which sums the channels and bends the sum's peaks
// smoothly under full scale, never reaches full scale however many of them play at once. (How
// loud each is to a player is checked on the files, in the assets tests.)

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "platform/LittleEndian.h"
#include "platform/audio.h"
#include "sound/DSound.h"
#include "sound/Sound.h"
#include "sound/SoundFixture.h"
#include "sound/modSound.h"

namespace {

constexpr int kRate = 22050;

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
      const StreamPosition p = atStreamPosition([&] { sound.PlaySnd(sounds[i]); });
      landed = landed && p.after <= target + late;
      from = std::min(from, p.before);
      to = std::max(to, p.after + lengths[i]);
    }
    ASSERT_TRUE(waitForFrame(to + 2 * bufferFrames()));
  }
  ASSERT_TRUE(landed) << "the device never let the sounds start where they were meant to";
  const MixedOutput out = closeAndRead();
  ASSERT_GE(out.frames(), to);

  // Full scale is clipping; so is the safety stage's image of full scale, which is what it makes of
  // a sum that was cut flat at 16 bits before it (as SDL_mixer's own mix would cut it). A true sum
  // lands there only by chance, in a few samples at most.
  const int16_t flatTop = audio::SafetyLimit(32767), flatBottom = audio::SafetyLimit(-32768);
  size_t clipped = 0, cutFlat = 0;
  for (int16_t s : out.samples) {
    if (s == 32767 || s == -32768) ++clipped;
    if (s == flatTop || s == flatBottom) ++cutFlat;
  }
  EXPECT_EQ(clipped, 0u) << "samples at full scale in the mix";
  EXPECT_LE(cutFlat, 4u) << "samples cut flat at 16 bits before the safety stage";
  // The sounds may cancel a little where they overlap, but not by half.
  int mixPeak = 0;
  for (size_t f = from; f < to; ++f)
    mixPeak = std::max({mixPeak, std::abs(int(out.left(f))), std::abs(int(out.right(f)))});
  EXPECT_GE(mixPeak, loudestPeak / 2) << "the sounds did not reach the output at their level";
}

INSTANTIATE_TEST_SUITE_P(
    GameSounds, GameMix,
    ::testing::Values(
        // Everything the game can play, started in the same buffer: the worst a game can do.
        MixCase{"everySoundAtOnce",
                [] {
                  std::vector<Start> starts;
                  for (const std::string& file : GameSoundNames()) starts.push_back({file, 0});
                  return starts;
                }},
        // The same, each a few milliseconds after the last, so their peaks meet differently.
        MixCase{"everySoundInQuickSuccession",
                [] {
                  std::vector<Start> starts;
                  int at = 0;
                  for (const std::string& file : GameSoundNames()) {
                    starts.push_back({file, at});
                    at += 7;
                  }
                  return starts;
                }},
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

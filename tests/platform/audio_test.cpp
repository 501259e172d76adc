// SPDX-License-Identifier: GPL-3.0-or-later
// The audio layer alone: the device it opens, the post-mix hook, the safety stage on the mixed
// output, loading errors as values, and chunks and channels that misbehave nowhere.

#include "platform/audio.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "sound/WaveFiles.h"
#include "support/ScopedEnv.h"

namespace {

// Records the mixed stream from the post-mix hook: the samples and the size of every buffer.
class Capture {
 public:
  Capture() {
    audio::SetPostMixHook([this](const uint8_t* stream, int bytes) {
      std::lock_guard<std::mutex> lock(mMutex);
      const auto* s = reinterpret_cast<const int16_t*>(stream);
      mSamples.insert(mSamples.end(), s, s + bytes / 2);
      mBufferBytes.push_back(bytes);
    });
  }
  ~Capture() { audio::SetPostMixHook({}); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<int16_t> samples() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSamples;
  }
  std::vector<int> bufferBytes() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBufferBytes;
  }
  size_t soundingFrames() {
    const std::vector<int16_t> s = samples();
    size_t n = 0;
    for (size_t i = 0; i + 1 < s.size(); i += 2) n += (s[i] != 0 || s[i + 1] != 0) ? 1 : 0;
    return n;
  }

 private:
  std::mutex mMutex;
  std::vector<int16_t> mSamples;
  std::vector<int> mBufferBytes;
};

class AudioLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    std::string error;
    ASSERT_TRUE(audio::OpenDevice(&error)) << error;
  }
  void TearDown() override { audio::CloseDevice(); }

  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = mDir.path().toStdString() + "/" + name;
    wavefiles::WriteFile(path, bytes);
    return path;
  }
  static bool waitForFrames(uint64_t frames) {
    const uint64_t until = audio::MixedFrames() + frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (audio::MixedFrames() < until) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  QTemporaryDir mDir;
};

TEST_F(AudioLayer, OpensStereoAtTheSoundsRateWithSmallBuffersThatTheHookSees) {
  const audio::DeviceFormat f = audio::Format();
  EXPECT_EQ(f.frequency, 22050);
  EXPECT_EQ(f.channels, 2);
  EXPECT_LE(f.bufferFrames * 1000.0 / f.frequency, 12.0);
  EXPECT_GT(f.bufferFrames, 0);
  Capture capture;
  ASSERT_TRUE(waitForFrames(4 * static_cast<uint64_t>(f.bufferFrames)));
  const std::vector<int> sizes = capture.bufferBytes();
  ASSERT_FALSE(sizes.empty());
  for (int bytes : sizes) EXPECT_EQ(bytes, f.bufferFrames * f.bytesPerFrame());

  std::string error;
  EXPECT_TRUE(audio::OpenDevice(&error)) << "opening an open device is harmless";
  EXPECT_TRUE(audio::DeviceOpen());
}

TEST_F(AudioLayer, LeavesTheProgramsSignalsAlone) {
  // Otherwise SDL turns SIGINT and SIGTERM into events nobody reads, and the game cannot be
  // interrupted or terminated.
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction action {};
    ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
  }
}

TEST_F(AudioLayer, LoadingErrorsAreValuesWithTheReason) {
  std::string error;
  EXPECT_EQ(audio::LoadWav(mDir.path().toStdString() + "/none.wav", &error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
  for (const wavefiles::DamagedWave& d : wavefiles::DamagedWaves()) {
    SCOPED_TRACE(d.name);
    error.clear();
    EXPECT_EQ(audio::LoadWav(write("bad.wav", d.bytes), &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  const std::string good = write("good.wav", wavefiles::WaveBytes(wavefiles::LeftRamp(100)));
  audio::CloseDevice();
  error.clear();
  EXPECT_EQ(audio::LoadWav(good, &error), nullptr);
  EXPECT_FALSE(error.empty()) << "no device, no chunk";
}

TEST_F(AudioLayer, AWaveWhoseDataIsCutShortPlaysWhatItHas) {
  const std::vector<uint8_t> whole = wavefiles::WaveBytes(wavefiles::LeftRamp(1000));
  // The header promises 1000 frames; 300 and half a frame are there.
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 44 + 300 * 4 + 2);
  std::string error;
  audio::Chunk* chunk = audio::LoadWav(write("cut.wav", cut), &error);
  ASSERT_NE(chunk, nullptr) << error;
  Capture capture;
  ASSERT_TRUE(audio::Play(0, chunk, false, &error)) << error;
  ASSERT_TRUE(waitForFrames(300 + 3 * 512));
  EXPECT_EQ(capture.soundingFrames(), 300u);
  audio::FreeChunk(chunk);
}

TEST_F(AudioLayer, FreeingAChunkSilencesEveryChannelThatPlaysIt) {
  std::string error;
  audio::Chunk* chunk =
      audio::LoadWav(write("long.wav", wavefiles::WaveBytes(wavefiles::LeftRamp(30000))), &error);
  ASSERT_NE(chunk, nullptr) << error;
  // Channels beyond the mixer's first eight are made as needed.
  for (int channel : {3, 9, 20}) ASSERT_TRUE(audio::Play(channel, chunk, true, &error)) << error;
  for (int channel : {3, 9, 20}) EXPECT_TRUE(audio::Playing(channel)) << channel;
  audio::FreeChunk(chunk);
  for (int channel : {3, 9, 20}) EXPECT_FALSE(audio::Playing(channel)) << channel;
  Capture capture;
  ASSERT_TRUE(waitForFrames(3 * 512));
  EXPECT_EQ(capture.soundingFrames(), 0u);
}

TEST_F(AudioLayer, BadCallsFailOrDoNothing) {
  std::string error;
  EXPECT_FALSE(audio::Play(0, nullptr, false, &error));
  EXPECT_FALSE(error.empty());
  audio::Chunk* chunk =
      audio::LoadWav(write("tone.wav", wavefiles::WaveBytes(wavefiles::LeftRamp(100))), &error);
  ASSERT_NE(chunk, nullptr) << error;
  error.clear();
  EXPECT_FALSE(audio::Play(-1, chunk, false, &error));
  EXPECT_FALSE(error.empty());
  audio::Halt(-5);
  audio::Halt(100000);
  EXPECT_FALSE(audio::Playing(-1));
  EXPECT_FALSE(audio::Playing(100000));
  audio::FreeChunk(nullptr);

  // A chunk outlives the device it was loaded on and can still be freed.
  audio::CloseDevice();
  error.clear();
  EXPECT_FALSE(audio::Play(0, chunk, false, &error));
  EXPECT_FALSE(error.empty());
  audio::Halt(0);
  audio::FreeChunk(chunk);
}

TEST_F(AudioLayer, AReopenedDevicePlaysOnTheChannelsItIsGiven) {
  ASSERT_TRUE(waitForFrames(2 * 512));
  audio::CloseDevice();
  EXPECT_FALSE(audio::DeviceOpen());
  EXPECT_EQ(audio::Format().frequency, 0);
  std::string error;
  ASSERT_TRUE(audio::OpenDevice(&error)) << error;
  audio::Chunk* chunk =
      audio::LoadWav(write("tone.wav", wavefiles::WaveBytes(wavefiles::LeftRamp(20000))), &error);
  ASSERT_NE(chunk, nullptr) << error;
  audio::EnsureChannels(14);
  ASSERT_TRUE(audio::Play(13, chunk, false, &error)) << error;
  EXPECT_TRUE(audio::Playing(13));
  audio::Halt(13);
  EXPECT_FALSE(audio::Playing(13));
  audio::FreeChunk(chunk);
}

TEST(SafetyLimit, PassesTheSumBelowTheKneeAndBendsSmoothlyBelowFullScaleAbove) {
  for (const int32_t v : {0, 1, -1, 1000, -12345, 16383, -16383, 16384, -16384})
    EXPECT_EQ(audio::SafetyLimit(v), v) << "bit-identical below the knee";
  // Above it: rising, never by more than the input rises (no corner, no jump), symmetric, and
  // short of full scale however many sounds add up.
  int16_t last = audio::SafetyLimit(audio::kSafetyKnee);
  for (int32_t v = audio::kSafetyKnee + 1; v <= 14 * 32767; ++v) {
    const int16_t now = audio::SafetyLimit(v);
    ASSERT_GE(now, last) << v;
    ASSERT_LE(now - last, 1) << v;
    ASSERT_EQ(audio::SafetyLimit(-v), -now) << v;
    last = now;
  }
  EXPECT_LE(last, audio::kSafetyCeiling);
  EXPECT_LT(audio::SafetyLimit(INT32_MAX / 2), 32767);
  EXPECT_GT(audio::SafetyLimit(-INT32_MAX / 2), -32768);
  // Just above the knee the slope is still close to 1: 100 steps up give 99 or 100.
  EXPECT_GE(audio::SafetyLimit(audio::kSafetyKnee + 100) - audio::kSafetyKnee, 99);
  // Where two full-scale sounds meet, it is well into the bend but has room left.
  EXPECT_LT(audio::SafetyLimit(2 * 32767), audio::kSafetyCeiling);
}

TEST_F(AudioLayer, ChannelsAreSummedWholeThenLimitedNotSaturatedOneByOne) {
  // Three steady sounds on three channels, on the left side: 6000 + 7000 = 13000 stays exact;
  // adding 15000 gives 28000, which SDL's own 16-bit mix would cut flat at full scale.
  std::string error;
  std::vector<audio::Chunk*> chunks;
  for (const int16_t level : std::initializer_list<int16_t>{6000, 7000, 15000}) {
    std::vector<int16_t> samples;
    for (int f = 0; f < 8000; ++f) samples.insert(samples.end(), {level, 0});
    chunks.push_back(audio::LoadWav(
        write(std::to_string(level) + ".wav", wavefiles::WaveBytes(samples)), &error));
    ASSERT_NE(chunks.back(), nullptr) << error;
  }
  Capture capture;
  ASSERT_TRUE(audio::Play(0, chunks[0], false, &error)) << error;
  ASSERT_TRUE(audio::Play(1, chunks[1], false, &error)) << error;
  ASSERT_TRUE(waitForFrames(3000));
  ASSERT_TRUE(audio::Play(2, chunks[2], false, &error)) << error;
  ASSERT_TRUE(waitForFrames(3000));
  const std::vector<int16_t> out = capture.samples();
  size_t exact = 0, bent = 0, other = 0;
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    if (out[i] == 13000) {
      ++exact;
    } else if (out[i] == audio::SafetyLimit(28000)) {
      ++bent;
    } else if (out[i] != 0 && out[i] != 6000 && out[i] != 7000) {
      ++other;  // a buffer where one channel had started and the other not yet is fine
    }
    EXPECT_EQ(out[i + 1], 0);
  }
  EXPECT_GT(exact, 1000u);
  EXPECT_GT(bent, 1000u);
  EXPECT_EQ(other, 0u);
  EXPECT_LT(audio::SafetyLimit(28000), 28000);
  EXPECT_GT(audio::SafetyLimit(28000), 24000);
  for (audio::Chunk* chunk : chunks) audio::FreeChunk(chunk);
}

TEST_F(AudioLayer, AChannelThatSDLMixesItselfStillGoesThroughTheLimitBetweenSilentBuffers) {
  // Channel 70 is past the channels the sum keeps apart, so SDL mixes it and nothing is summed:
  // the buffers around it are silence, and its loud samples must still be bent, not passed on.
  std::string error;
  std::vector<int16_t> samples;
  for (int f = 0; f < 4000; ++f) samples.insert(samples.end(), {20000, -20000});
  audio::Chunk* loud = audio::LoadWav(write("loud.wav", wavefiles::WaveBytes(samples)), &error);
  ASSERT_NE(loud, nullptr) << error;
  Capture capture;
  ASSERT_TRUE(waitForFrames(1000));
  ASSERT_TRUE(audio::Play(70, loud, false, &error)) << error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (audio::Playing(70) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(waitForFrames(1000));
  const std::vector<int16_t> out = capture.samples();
  size_t bent = 0, silent = 0, other = 0;
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    if (out[i] == audio::SafetyLimit(20000) && out[i + 1] == audio::SafetyLimit(-20000)) {
      ++bent;
    } else if (out[i] == 0 && out[i + 1] == 0) {
      ++silent;
    } else {
      ++other;
    }
  }
  EXPECT_EQ(bent, 4000u);
  EXPECT_GT(silent, 1000u);
  EXPECT_EQ(other, 0u);
  EXPECT_LT(audio::SafetyLimit(20000), 20000);
  audio::FreeChunk(loud);
}

TEST(AudioDevice, AsksPulseAudioForAShortQueueUnlessThePlayerChoseOne) {
  // The table: what the player set (nullopt: nothing), and what the sound server is asked for.
  const std::vector<std::pair<std::optional<QByteArray>, QByteArray>> cases = {
      {std::nullopt, QByteArray::number(audio::kPulseLatencyMsec)},
      {QByteArray("40"), QByteArray("40")},
      {QByteArray(""), QByteArray("")},  // set but empty: libpulse's own default, as asked
  };
  for (const auto& [set, asked] : cases) {
    SCOPED_TRACE(set ? set->toStdString() : "unset");
    ScopedEnv latency("PULSE_LATENCY_MSEC", set);
    std::string error;
    ASSERT_TRUE(audio::OpenDevice(&error)) << error;
    EXPECT_TRUE(qEnvironmentVariableIsSet("PULSE_LATENCY_MSEC"));
    EXPECT_EQ(qgetenv("PULSE_LATENCY_MSEC"), asked);
    audio::CloseDevice();
  }
}

}  // namespace

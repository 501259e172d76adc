// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program folder of its own with a Sounds folder, the sound table started on the device, and
// everything put back afterwards. DiskOutput runs the device on SDL's disk driver, which writes the
// mixed stream to a file, so a test can read what the device really received.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/LittleEndian.h"
#include "platform/ProgramFolder.h"
#include "platform/audio.h"
#include "sound/DSound.h"
#include "sound/WaveFiles.h"
#include "sound/modSound.h"
#include "support/MessageBoxes.h"
#include "support/ScopedEnv.h"

class SoundTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mFolder.isValid());
    ASSERT_TRUE(QDir(mFolder.path()).mkpath(QStringLiteral("Sounds")));
    toolkit::SetProgramFolder(mFolder.path().toStdString());
    ResetSoundTable();
    ASSERT_TRUE(InitDSound(0));
    sound.SetSoundOn(true);
  }

  void TearDown() override {
    ReleaseAllSounds();
    ResetSoundTable();
    ReportFailedSounds();  // forgets what this test left behind
    audio::CloseDevice();
    toolkit::SetProgramFolder("");
  }

  // Writes Sounds/<file> and gives the name the game loads it by ("\Sounds\<file>").
  std::string writeSound(const std::string& file, const std::vector<uint8_t>& bytes) {
    wavefiles::WriteFile(fullPath(file), bytes);
    return "\\Sounds\\" + file;
  }
  std::string fullPath(const std::string& file) const {
    return mFolder.path().toStdString() + "/Sounds/" + file;
  }

  // Waits until the device has mixed the given number of frames; false if it never does.
  static bool waitForFrame(uint64_t frame) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (audio::MixedFrames() < frame) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static uint64_t bufferFrames() { return static_cast<uint64_t>(audio::Format().bufferFrames); }

  // The switch the sounds are played through, on for every test.
  modSound sound;
  QTemporaryDir mFolder;
  MessageBoxes mBoxes;
};

// The mixed output as the disk driver wrote it: interleaved left and right samples.
struct MixedOutput {
  std::vector<int16_t> samples;

  size_t frames() const { return samples.size() / 2; }
  int16_t left(size_t frame) const { return samples[2 * frame]; }
  int16_t right(size_t frame) const { return samples[2 * frame + 1]; }
  bool silent(size_t frame) const { return left(frame) == 0 && right(frame) == 0; }

  // The frames where a play of a count (1, 2, 3 ...) on the given side begins.
  std::vector<size_t> startsOf(bool onLeft) const {
    std::vector<size_t> starts;
    for (size_t f = 0; f + 1 < frames(); ++f) {
      const int16_t a = onLeft ? left(f) : right(f);
      const int16_t b = onLeft ? left(f + 1) : right(f + 1);
      if (a == 1 && b == 2) starts.push_back(f);
    }
    return starts;
  }
  // Whether frames [from, from + count) hold the count 1, 2, 3 ... on that side and nothing on
  // the other.
  bool holdsCount(bool onLeft, size_t from, size_t count) const {
    if (from + count > frames()) return false;
    for (size_t i = 0; i < count; ++i) {
      const int16_t counted = onLeft ? left(from + i) : right(from + i);
      const int16_t other = onLeft ? right(from + i) : left(from + i);
      if (counted != static_cast<int16_t>(i + 1) || other != 0) return false;
    }
    return true;
  }
  // Whether every frame in [from, to) is silent.
  bool silentIn(size_t from, size_t to) const {
    for (size_t f = from; f < to && f < frames(); ++f)
      if (!silent(f)) return false;
    return true;
  }
};

class DiskOutput : public SoundTable {
 protected:
  void SetUp() override {
    mOutputPath = mFolder.path().toStdString() + "/mixed.raw";
    mDriver.emplace("SDL_AUDIODRIVER", QByteArray("disk"));
    mFile.emplace("SDL_DISKAUDIOFILE", QByteArray::fromStdString(mOutputPath));
    SoundTable::SetUp();
    if (HasFatalFailure()) return;
    const audio::DeviceFormat format = audio::Format();
    // The output is read as 16-bit stereo, the format the device is opened with.
    ASSERT_EQ(format.channels, 2);
    ASSERT_EQ(format.frequency, audio::kFrequency);
  }

  void TearDown() override {
    SoundTable::TearDown();
    mFile.reset();
    mDriver.reset();
  }

  // Closes the device, which completes the file, and reads it (16-bit little-endian samples).
  // SDL writes silence of its own before the mixer starts; that lead-in is checked and cut off, so
  // that frame numbers in the output are the mixer's, as audio::MixedFrames counts them.
  MixedOutput closeAndRead() {
    const uint64_t buffer = bufferFrames();
    audio::CloseDevice();
    const uint64_t mixed = audio::MixedFrames();
    MixedOutput out;
    std::ifstream f(mOutputPath, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                     std::istreambuf_iterator<char>());
    out.samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.samples.size(); ++i)
      out.samples[i] = static_cast<int16_t>(littleendian::Get16(&bytes[2 * i]));
    EXPECT_GE(out.frames(), mixed) << "the device lost mixed frames";
    if (out.frames() >= mixed) {
      const size_t leadIn = out.frames() - mixed;
      EXPECT_LE(leadIn, 8 * buffer);
      EXPECT_TRUE(out.silentIn(0, leadIn));
      out.samples.erase(out.samples.begin(),
                        out.samples.begin() + static_cast<std::ptrdiff_t>(2 * leadIn));
    }
    return out;
  }

  std::string mOutputPath;
  std::optional<ScopedEnv> mDriver;
  std::optional<ScopedEnv> mFile;
};

// Where in the output stream a call landed: it took effect at a frame in [before, after].
struct StreamPosition {
  uint64_t before = 0;
  uint64_t after = 0;
};

template <typename Call>
StreamPosition atStreamPosition(Call&& call) {
  StreamPosition p;
  p.before = audio::MixedFrames();
  call();
  p.after = audio::MixedFrames();
  return p;
}

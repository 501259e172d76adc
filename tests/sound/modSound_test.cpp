// SPDX-License-Identifier: GPL-3.0-or-later
// What the sound device really receives when the game plays and stops its sounds, read back from
// the file that SDL's disk driver writes the mixed stream to.

#include "sound/modSound.h"

#include <gtest/gtest.h>

#include "sound/DSound.h"
#include "sound/Sound.h"
#include "sound/SoundFixture.h"
#include "sound/WaveFiles.h"

namespace {

using wavefiles::LeftRamp;
using wavefiles::RightRamp;
using wavefiles::WaveBytes;

// These name the bool that loadCount, startsOf and holdsCount take to choose the side carrying the
// count.
constexpr bool kLeft = true;
constexpr bool kRight = false;

// The tests share one course: load a sound, bracket each play or stop with atStreamPosition, wait
// until the device has mixed past what is to be examined, then call closeAndRead and compare. The
// brackets are mixer frame numbers, and closeAndRead cuts the lead-in, so both index the same
// stream. It also closes the device, so it has to come after the last play and wait.
class MixedSound : public DiskOutput {
 protected:
  // A sound counting 1, 2, 3 ... on one side for the given number of frames.
  Sound loadCount(const std::string& file, int frames, bool onLeft = kLeft) {
    Sound s;
    s.load(writeSound(file, WaveBytes(onLeft ? LeftRamp(frames) : RightRamp(frames))));
    // A null buffer means the load failed. EXPECT is used because gtest's fatal assertions can't
    // appear in a function that returns a value.
    EXPECT_NE(soundSlots[static_cast<size_t>(s.slot())].buffer, nullptr) << file;
    return s;
  }
};

TEST_F(MixedSound, PlaySndPutsTheWholeSoundIntoTheOutput) {
  constexpr int kFrames = 3000;
  Sound s = loadCount("count.wav", kFrames);
  ASSERT_TRUE(waitForFrame(2 * bufferFrames()));  // some silence before it
  const StreamPosition played = atStreamPosition([&] { sound.PlaySnd(s); });
  // The play may begin as late as played.after, so the wait counts from there. The two extra
  // buffers supply the silence examined after the end.
  ASSERT_TRUE(waitForFrame(played.after + kFrames + 2 * bufferFrames()));
  const MixedOutput out = closeAndRead();

  const std::vector<size_t> starts = out.startsOf(kLeft);
  // A second start would mean the sound was repeated or restarted. The check is fatal because
  // starts[0] is read below.
  ASSERT_EQ(starts.size(), 1u);
  // The device mixes while the call runs, so the start is only known to lie within the bracket.
  EXPECT_GE(starts[0], played.before);
  EXPECT_LE(starts[0], played.after);
  EXPECT_TRUE(out.silentIn(0, starts[0]));
  EXPECT_TRUE(out.holdsCount(kLeft, starts[0], kFrames)) << "every sample, unchanged";
  EXPECT_TRUE(out.silentIn(starts[0] + kFrames, out.frames()));
}

TEST_F(MixedSound, StopSndSilencesItAtOnceAndTheNextPlayStartsFromTheBeginning) {
  constexpr int kFrames = 20000;
  Sound s = loadCount("count.wav", kFrames);
  const StreamPosition played = atStreamPosition([&] { sound.PlaySnd(s); });
  ASSERT_TRUE(waitForFrame(played.after + 3 * bufferFrames()));
  const StreamPosition stopped = atStreamPosition([&] { sound.StopSnd(s); });
  // Takes the earliest possible start: a sound begun at frame 1000 would end at 21000, so the stop
  // must have returned before that. Otherwise the later silence would prove nothing.
  ASSERT_LT(stopped.after, played.before + kFrames) << "the sound ended before it was stopped";
  ASSERT_TRUE(waitForFrame(stopped.after + 3 * bufferFrames()));
  const StreamPosition again = atStreamPosition([&] { sound.PlaySnd(s); });
  ASSERT_TRUE(waitForFrame(again.after + 2 * bufferFrames()));
  // Not bracketed, because no check looks at the output after this stop.
  sound.StopSnd(s);
  const MixedOutput out = closeAndRead();

  const std::vector<size_t> starts = out.startsOf(kLeft);
  ASSERT_EQ(starts.size(), 2u);
  // Sounding up to the stop, silent from the first buffer mixed after it.
  EXPECT_TRUE(out.holdsCount(kLeft, starts[0], stopped.before - starts[0]));
  EXPECT_TRUE(out.silentIn(stopped.after, starts[1]));
  EXPECT_GE(starts[1], again.before);
  EXPECT_LE(starts[1], again.after);
  // These frames were mixed before the final stop, since starts[1] is at most again.after and the
  // wait ran two buffers beyond that.
  EXPECT_TRUE(out.holdsCount(kLeft, starts[1], 2 * bufferFrames()));
}

TEST_F(MixedSound, PlaySndWhileSoundingRestartsItFromItsFirstSample) {
  // The count stays under the safety stage's knee (16384), where the output is the plain sum.
  constexpr int kFrames = 16000;
  Sound s = loadCount("count.wav", kFrames);
  const StreamPosition first = atStreamPosition([&] { sound.PlaySnd(s); });
  ASSERT_TRUE(waitForFrame(first.after + 4 * bufferFrames()));
  const StreamPosition second = atStreamPosition([&] { sound.PlaySnd(s); });
  ASSERT_LT(second.after, first.before + kFrames) << "the sound ended before it was played again";
  ASSERT_TRUE(waitForFrame(second.after + kFrames + 2 * bufferFrames()));
  const MixedOutput out = closeAndRead();

  const std::vector<size_t> starts = out.startsOf(kLeft);
  // This already rules out a mix of both plays. If the second began 2000 frames into the first,
  // its first frame would hold 2001 + 1 = 2002, and startsOf, which looks for 1 then 2, would miss
  // it.
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_GE(starts[1], second.before);
  EXPECT_LE(starts[1], second.after);
  // The first play is cut off where the second begins: one slot never sounds twice at once, so
  // the output is the count itself, not two counts added up.
  EXPECT_TRUE(out.holdsCount(kLeft, starts[0], starts[1] - starts[0]));
  EXPECT_TRUE(out.holdsCount(kLeft, starts[1], kFrames));
  EXPECT_TRUE(out.silentIn(starts[1] + kFrames, out.frames()));
}

TEST_F(MixedSound, TwoSoundsSoundTogether) {
  constexpr int kFrames = 8000;
  Sound onLeft = loadCount("left.wav", kFrames, kLeft);
  Sound onRight = loadCount("right.wav", kFrames, kRight);
  // Sharing a slot would make the second play a restart of the first instead of an overlap.
  ASSERT_NE(onLeft.slot(), onRight.slot());
  sound.PlaySnd(onLeft);
  ASSERT_TRUE(waitForFrame(audio::MixedFrames() + 2 * bufferFrames()));
  sound.PlaySnd(onRight);
  ASSERT_TRUE(waitForFrame(audio::MixedFrames() + kFrames + 2 * bufferFrames()));
  const MixedOutput out = closeAndRead();

  const std::vector<size_t> left = out.startsOf(kLeft);
  const std::vector<size_t> right = out.startsOf(kRight);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  ASSERT_GT(right[0], left[0]);
  ASSERT_LT(right[0], left[0] + kFrames) << "the sounds should overlap";
  // holdsCount can't be used here because it demands silence on the other side. ASSERT stops at
  // the first wrong frame instead of reporting thousands.
  for (size_t f = 0; f < kFrames; ++f) {
    ASSERT_EQ(out.left(left[0] + f), static_cast<int16_t>(f + 1)) << "frame " << f;
    ASSERT_EQ(out.right(right[0] + f), static_cast<int16_t>(f + 1)) << "frame " << f;
  }
}

TEST_F(MixedSound, NothingPlayedWhileTheSwitchIsOffIsHeard) {
  Sound s = loadCount("count.wav", 3000);
  sound.SetSoundOn(false);
  sound.PlaySnd(s);
  // Waiting both before and after switching on would expose a play that was merely held back until
  // the switch returned.
  ASSERT_TRUE(waitForFrame(audio::MixedFrames() + 4 * bufferFrames()));
  sound.SetSoundOn(true);  // switching on starts nothing
  ASSERT_TRUE(waitForFrame(audio::MixedFrames() + 4 * bufferFrames()));
  EXPECT_EQ(soundSlots[static_cast<size_t>(s.slot())].status, kSlotLoaded) << "not touched";
  const MixedOutput out = closeAndRead();
  // silentIn is true for an empty range, so the output must first be shown to hold frames.
  EXPECT_GT(out.frames(), 0u);
  EXPECT_TRUE(out.silentIn(0, out.frames()));
}

TEST_F(MixedSound, ASoundStartedBeforeTheSwitchWentOffPlaysOnToItsEnd) {
  constexpr int kFrames = 6000;
  Sound s = loadCount("count.wav", kFrames);
  const StreamPosition played = atStreamPosition([&] { sound.PlaySnd(s); });
  sound.SetSoundOn(false);
  sound.StopSnd(s);  // does nothing while off
  sound.PlaySnd(s);  // nor does this: no restart
  EXPECT_EQ(soundSlots[static_cast<size_t>(s.slot())].status, kSlotPlaying);
  ASSERT_TRUE(waitForFrame(played.after + kFrames + 2 * bufferFrames()));
  sound.SetSoundOn(true);
  ASSERT_TRUE(waitForFrame(audio::MixedFrames() + 3 * bufferFrames()));
  const MixedOutput out = closeAndRead();

  const std::vector<size_t> starts = out.startsOf(kLeft);
  ASSERT_EQ(starts.size(), 1u);
  // All 6000 frames from a single start show that neither the stop nor the second play had an
  // effect.
  EXPECT_TRUE(out.holdsCount(kLeft, starts[0], kFrames));
  EXPECT_TRUE(out.silentIn(starts[0] + kFrames, out.frames()));
}

TEST_F(MixedSound, ALoopingSlotRepeatsUntilStopped) {
  constexpr int kFrames = 700;
  const std::string name = writeSound("loop.wav", WaveBytes(LeftRamp(kFrames)));
  const int16_t slot = LoadSoundSlot(name, true, false, false, false, false, false, true, nullptr);
  const StreamPosition played = atStreamPosition([&] { PlaySoundSlot(slot); });
  // Five lengths are 3500 frames. With a start at frame s, repeats fall at s + 700, 1400, 2100 and
  // 2800, which gives the five starts required below.
  ASSERT_TRUE(waitForFrame(played.after + 5 * kFrames));
  const StreamPosition stopped = atStreamPosition([&] { StopSoundSlot(slot); });
  ASSERT_TRUE(waitForFrame(stopped.after + 2 * bufferFrames()));
  const MixedOutput out = closeAndRead();

  const std::vector<size_t> starts = out.startsOf(kLeft);
  ASSERT_GE(starts.size(), 5u);
  // The last start is left out, since the stop may cut that repeat short.
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    // A gap of exactly 700 means no frame is lost or added where the loop wraps.
    EXPECT_EQ(starts[i + 1] - starts[i], static_cast<size_t>(kFrames));
    EXPECT_TRUE(out.holdsCount(kLeft, starts[i], kFrames));
  }
  EXPECT_TRUE(out.silentIn(stopped.after, out.frames()));
}

TEST_F(MixedSound, UnloadingASoundingSlotSilencesIt) {
  Sound s = loadCount("count.wav", 20000);
  sound.PlaySnd(s);
  ASSERT_TRUE(waitForFrame(audio::MixedFrames() + 3 * bufferFrames()));
  const StreamPosition unloaded = atStreamPosition([&] { UnloadSoundSlot(s.slot()); });
  ASSERT_TRUE(waitForFrame(unloaded.after + 2 * bufferFrames()));
  const MixedOutput out = closeAndRead();
  // Shows the sound was really heard; without it, the silence check would also pass for a sound
  // that never played.
  ASSERT_EQ(out.startsOf(kLeft).size(), 1u);
  EXPECT_TRUE(out.silentIn(unloaded.after, out.frames()));
}

TEST_F(MixedSound, ASoundThatFailedToLoadIsSilentAndTheOthersPlayOn) {
  Sound missing;
  missing.load("\\Sounds\\missing.wav");
  Sound s = loadCount("count.wav", 2000);
  // A failed load still takes a slot, so the next sound gets slot 1.
  EXPECT_EQ(missing.slot(), 0);
  EXPECT_EQ(s.slot(), 1);
  sound.PlaySnd(missing);
  ASSERT_TRUE(waitForFrame(audio::MixedFrames() + 3 * bufferFrames()));
  sound.StopSnd(missing);
  sound.PlaySnd(s);
  ASSERT_TRUE(waitForFrame(audio::MixedFrames() + 2000 + 2 * bufferFrames()));
  const MixedOutput out = closeAndRead();
  const std::vector<size_t> starts = out.startsOf(kLeft);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_TRUE(out.silentIn(0, starts[0]));
  EXPECT_TRUE(out.holdsCount(kLeft, starts[0], 2000));
}

TEST_F(MixedSound, AWaveOfAnotherFormatIsConvertedAndKeepsItsLength) {
  // A sound need not match the device: an 11025 Hz mono file lasts as long as it should.
  constexpr int kFrames = 1100;  // 0.1 s
  // A constant level survives resampling unchanged away from the ends, and 8000 stays below the
  // safety stage's knee.
  std::vector<int16_t> samples(kFrames, 8000);
  Sound s;
  s.load(writeSound("mono.wav", WaveBytes(samples, {.channels = 1, .frequency = 11025})));
  ASSERT_NE(soundSlots[static_cast<size_t>(s.slot())].buffer, nullptr);
  sound.PlaySnd(s);
  ASSERT_TRUE(waitForFrame(audio::MixedFrames() + 2 * kFrames + 3 * bufferFrames()));
  const MixedOutput out = closeAndRead();
  size_t sounding = 0;
  for (size_t f = 0; f < out.frames(); ++f) sounding += out.silent(f) ? 0 : 1;
  // Doubling the rate turns 1100 samples into about 2200 frames; unconverted they would last only
  // 1100. The 64 frames allow for the converter's edges.
  EXPECT_NEAR(static_cast<double>(sounding), 2.0 * kFrames, 64.0);
  // Both sides carry the mono sound.
  size_t f = 0;
  while (f < out.frames() && out.silent(f)) ++f;
  // f + 1100 is about the middle of the sound, clear of the resampler's edges. If nothing sounded,
  // f equals out.frames() and this fails before any read out of range.
  ASSERT_LT(f + kFrames, out.frames());
  EXPECT_EQ(out.left(f + kFrames), out.right(f + kFrames));
  EXPECT_NEAR(out.left(f + kFrames), 8000, 80);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The sound table's slot numbering and statuses, sounds that cannot be loaded, and a sound device
// that cannot be opened.

#include "sound/DSound.h"

#include <gtest/gtest.h>

#include "platform/AppTitle.h"
#include "sound/Sound.h"
#include "sound/SoundFixture.h"
#include "sound/WaveFiles.h"

namespace {

// One step of a scenario on the table: Load, Unload k, Play k, Stop k, Release all.
struct Step {
  // One of 'L', 'U', 'P', 'S' or 'R'. Only 'U', 'P' and 'S' read the slot below; 'L' and 'R'
  // ignore it, so their steps leave it at 0.
  char op;
  int slot = 0;
};

// The steps run on a table made afresh by InitDSound. The number of entries in loadedInto must
// equal the number of 'L' steps, and the number of statuses must equal the table's final length.
struct TableCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> loadedInto;        // the slot number each Load returned, in order
  std::vector<std::string> statuses;  // the whole table afterwards
};

// In the lowest-free-slot case, four loads fill 0 to 3, then 2 and 0 are unloaded in that order.
// The next three loads take 0, then 2, then 4, because by then nothing is free and the table grows
// to five slots. The order of unloading therefore plays no part in which slot is reused.
std::vector<TableCase> TableCases() {
  return {
      {"a fresh table has one free slot", {}, {}, {kSlotEmpty}},
      {"loads take 0, 1, 2, 3, growing the table by one each",
       {{'L'}, {'L'}, {'L'}, {'L'}},
       {0, 1, 2, 3},
       {kSlotLoaded, kSlotLoaded, kSlotLoaded, kSlotLoaded}},
      {"an unloaded slot is taken again without growing",
       {{'L'}, {'L'}, {'L'}, {'U', 1}, {'L'}},
       {0, 1, 2, 1},
       {kSlotLoaded, kSlotLoaded, kSlotLoaded}},
      {"the lowest free slot is taken first, then the table grows",
       {{'L'}, {'L'}, {'L'}, {'L'}, {'U', 2}, {'U', 0}, {'L'}, {'L'}, {'L'}},
       {0, 1, 2, 3, 0, 2, 4},
       {kSlotLoaded, kSlotLoaded, kSlotLoaded, kSlotLoaded, kSlotLoaded}},
      {"the status records the last operation",
       {{'L'}, {'L'}, {'L'}, {'P', 0}, {'S', 0}, {'P', 0}, {'P', 1}, {'S', 1}, {'S', 2}},
       {0, 1, 2},
       {kSlotPlaying, kSlotStopped, kSlotStopped}},
      {"playing, stopping and unloading a free slot leave it empty",
       {{'L'}, {'L'}, {'U', 0}, {'P', 0}, {'S', 0}, {'U', 0}, {'P', 0}},
       {0, 1},
       {kSlotEmpty, kSlotLoaded}},
      {"release all frees every slot and keeps the table's length",
       {{'L'}, {'L'}, {'L'}, {'P', 1}, {'R'}, {'P', 0}, {'P', 2}, {'S', 1}},
       {0, 1, 2},
       {kSlotEmpty, kSlotEmpty, kSlotEmpty}},
      {"after release all, loads start at 0 again",
       {{'L'}, {'L'}, {'L'}, {'R'}, {'L'}, {'L'}},
       {0, 1, 2, 0, 1},
       {kSlotLoaded, kSlotLoaded, kSlotEmpty}},
      {"unknown slot numbers change nothing",
       {{'L'},
        {'P', 1},
        {'S', 1},
        {'U', 1},
        {'P', -1},
        {'S', -1},
        {'U', -1},
        {'P', 32767},
        {'U', -32768}},
       {0},
       {kSlotLoaded}},
  };
}

class SlotNumbering : public SoundTable {};

TEST_F(SlotNumbering, FollowsEveryScenario) {
  const std::string name = writeSound("tone.wav", wavefiles::WaveBytes(wavefiles::LeftRamp(2000)));
  for (const TableCase& c : TableCases()) {
    SCOPED_TRACE(c.name);
    // Every case needs its own start: one empty slot and nothing left from the case before.
    // Without it the expected slot numbers would be shifted by the earlier loads.
    ASSERT_TRUE(InitDSound(0));
    std::vector<int> loadedInto;
    for (const Step& s : c.steps) {
      // The steps hold plain ints while slot numbers are 16 bits wide. The extreme values used,
      // 32767 and -32768, both fit, so the cast does not change them.
      const auto slot = static_cast<int16_t>(s.slot);
      switch (s.op) {
        case 'L':
          loadedInto.push_back(
              LoadSoundSlot(name, true, false, false, false, false, false, false, nullptr));
          break;
        case 'U':
          UnloadSoundSlot(slot);
          break;
        case 'P':
          PlaySoundSlot(slot);
          break;
        case 'S':
          StopSoundSlot(slot);
          break;
        case 'R':
          ReleaseAllSounds();
          break;
      }
    }
    // Comparing whole vectors checks the order and the number of loads together.
    EXPECT_EQ(loadedInto, c.loadedInto);
    std::vector<std::string> statuses;
    for (const SoundSlot& s : soundSlots) statuses.push_back(s.status);
    EXPECT_EQ(statuses, c.statuses);

    // Every slot is wholly free or wholly loaded, whatever happened to it before.
    for (size_t i = 0; i < soundSlots.size(); ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      const SoundSlot& s = soundSlots[i];
      // A free slot must carry nothing over from the sound it held, or the next load into it could
      // inherit an old option or buffer.
      if (s.free) {
        EXPECT_EQ(s.status, kSlotEmpty);
        EXPECT_EQ(s.buffer, nullptr);
        EXPECT_EQ(s.soundFile, "");
        EXPECT_FALSE(s.fromFile || s.fromResource || s.looping || s.notifyStop || s.ctrlPan ||
                     s.ctrlVolume || s.ctrlFrequency);
        EXPECT_EQ(s.eventHandle, 0);
      } else {
        // Holds for playing and stopped slots as well as freshly loaded ones, because tone.wav can
        // be loaded. A sound that fails to load also occupies its slot, but with a null buffer.
        EXPECT_NE(s.buffer, nullptr);
        EXPECT_EQ(s.soundFile, name);
        EXPECT_TRUE(s.fromFile);
      }
    }
    // Operations on free or unknown slots are ignored silently. The boxes are not cleared between
    // cases, so one shown early fails the later cases too.
    EXPECT_TRUE(mBoxes.all().empty());
  }
}

TEST_F(SlotNumbering, LoadKeepsTheOptionsItWasGiven) {
  const std::string name = writeSound("tone.wav", wavefiles::WaveBytes(wavefiles::LeftRamp(200)));
  // fromFile, fromResource, notifyStop, ctrlFrequency, ctrlPan, ctrlVolume, looping
  const int16_t slot = LoadSoundSlot(name, true, false, false, true, false, true, true, nullptr);
  // The reference is taken after the load, since a load can lengthen the table.
  const SoundSlot& s = soundSlots[static_cast<size_t>(slot)];
  EXPECT_TRUE(s.fromFile);
  EXPECT_FALSE(s.fromResource);
  EXPECT_FALSE(s.notifyStop);
  EXPECT_TRUE(s.ctrlFrequency);
  // The one false among the last four options, so exchanging ctrlPan with either neighbour would
  // be noticed.
  EXPECT_FALSE(s.ctrlPan);
  EXPECT_TRUE(s.ctrlVolume);
  EXPECT_TRUE(s.looping);
  EXPECT_EQ(s.eventHandle, 0);
}

// The status follows the calls made on a slot, not the audio. Code that needs to know whether a
// sound can still be heard has to ask audio::Playing.
TEST_F(SlotNumbering, AOneShotThatEndedStaysPlayingUntilStopped) {
  const std::string name = writeSound("blip.wav", wavefiles::WaveBytes(wavefiles::LeftRamp(64)));
  const int16_t slot = LoadSoundSlot(name, true, false, false, false, false, false, false, nullptr);
  const StreamPosition played = atStreamPosition([&] { PlaySoundSlot(slot); });
  // Waits three buffers beyond the play call, so that the short sound has run out before it is
  // looked at.
  ASSERT_TRUE(waitForFrame(played.after + 3 * bufferFrames()));
  ASSERT_FALSE(audio::Playing(slot)) << "the sound should have ended by itself";
  EXPECT_EQ(soundSlots[static_cast<size_t>(slot)].status, kSlotPlaying);
  StopSoundSlot(slot);
  EXPECT_EQ(soundSlots[static_cast<size_t>(slot)].status, kSlotStopped);
}

TEST_F(SlotNumbering, EachSlotPlaysOnItsOwnChannel) {
  // Long enough that no sound should end by itself before the checks below, which would look like
  // a wrongly stopped channel.
  const std::string name = writeSound("long.wav", wavefiles::WaveBytes(wavefiles::LeftRamp(30000)));
  std::vector<int16_t> taken;
  for (int i = 0; i < 14; ++i)
    taken.push_back(LoadSoundSlot(name, true, false, false, false, false, false, false, nullptr));
  for (int16_t s : taken) PlaySoundSlot(s);
  for (int16_t s : taken) EXPECT_TRUE(audio::Playing(s)) << "slot " << s;
  // Each step silences the highest slot still playing and checks that the one beneath goes on:
  // stopping 13 leaves 12, and unloading 12 leaves 11. Releasing all then has to silence 0 to 11.
  StopSoundSlot(13);
  EXPECT_FALSE(audio::Playing(13));
  EXPECT_TRUE(audio::Playing(12));
  UnloadSoundSlot(12);
  EXPECT_FALSE(audio::Playing(12));
  EXPECT_TRUE(audio::Playing(11));
  ReleaseAllSounds();
  for (int16_t s : taken) EXPECT_FALSE(audio::Playing(s)) << "slot " << s;
}

// A sound that cannot be loaded keeps its slot, so that the slots after it keep their numbers,
// and is reported once, by its full name, with the reason.
class UnloadableSound : public SoundTable {};

TEST_F(UnloadableSound, KeepsItsSlotAndIsReportedOnce) {
  struct Bad {
    std::string label;
    std::string file;
  };
  std::vector<Bad> bad;
  bad.push_back({"missing", "missing.wav"});  // never written
  for (const wavefiles::DamagedWave& d : wavefiles::DamagedWaves()) {
    const std::string file = "damaged " + std::string(d.name) + ".wav";
    writeSound(file, d.bytes);
    bad.push_back({d.name, file});
  }
  const std::string good = writeSound("good.wav", wavefiles::WaveBytes(wavefiles::LeftRamp(300)));

  for (const Bad& b : bad) {
    SCOPED_TRACE(b.label);
    ASSERT_TRUE(InitDSound(0));
    // The broken sound sits between two good ones, so the third shows whether a failed load still
    // used up a number.
    Sound first, broken, after;
    first.load(good);
    broken.load("\\Sounds\\" + b.file);
    after.load(good);
    EXPECT_EQ(first.slot(), 0);
    EXPECT_EQ(broken.slot(), 1);
    EXPECT_EQ(after.slot(), 2);
    const SoundSlot& s = soundSlots[1];
    EXPECT_FALSE(s.free);
    EXPECT_EQ(s.status, kSlotLoaded);
    EXPECT_EQ(s.soundFile, "\\Sounds\\" + b.file);
    // A null buffer does not mean a free slot; only the free flag tells that.
    EXPECT_EQ(s.buffer, nullptr);

    // It plays and stops like any sound, without a sound, and the others are untouched.
    sound.PlaySnd(broken);
    EXPECT_EQ(soundSlots[1].status, kSlotPlaying);
    EXPECT_FALSE(audio::Playing(1));
    sound.StopSnd(broken);
    EXPECT_EQ(soundSlots[1].status, kSlotStopped);
    EXPECT_EQ(soundSlots[0].status, kSlotLoaded);
    EXPECT_EQ(soundSlots[2].status, kSlotLoaded);

    EXPECT_TRUE(mBoxes.all().empty()) << "reported only when asked, once start-up is done";
    ReportFailedSounds();
    ASSERT_EQ(mBoxes.all().size(), 1u);
    const QStringList lines = mBoxes.all()[0].text.split(QLatin1Char('\n'));
    // One heading line, then one line for the single failure.
    ASSERT_EQ(lines.size(), 2) << mBoxes.all()[0].text.toStdString();
    const QString prefix = QString::fromStdString(fullPath(b.file)) + QStringLiteral(": ");
    EXPECT_TRUE(lines[1].startsWith(prefix)) << lines[1].toStdString();
    EXPECT_GT(lines[1].size(), prefix.size()) << "SDL's reason follows the name";
    EXPECT_EQ(mBoxes.all()[0].caption, toolkit::AppTitle());

    ReportFailedSounds();
    EXPECT_EQ(mBoxes.all().size(), 1u) << "reported sounds are forgotten";
    // The next case expects no boxes at first and then reads box 0 as its own.
    mBoxes.clear();
  }
}

TEST_F(UnloadableSound, OneMessageListsEveryFailureInLoadOrder) {
  const std::string good = writeSound("good.wav", wavefiles::WaveBytes(wavefiles::LeftRamp(300)));
  // This file exists but holds no bytes, so it fails differently from the two that were never
  // written.
  const std::string empty = writeSound("empty.wav", {});
  Sound a, b, c, d;
  a.load("\\Sounds\\GUN_Fire.wav");
  b.load(good);
  c.load(empty);
  d.load("\\Sounds\\bird7.wav");
  EXPECT_EQ(std::vector<int>({a.slot(), b.slot(), c.slot(), d.slot()}),
            std::vector<int>({0, 1, 2, 3}));
  ReportFailedSounds();
  ASSERT_EQ(mBoxes.all().size(), 1u);
  const QStringList lines = mBoxes.all()[0].text.split(QLatin1Char('\n'));
  // A heading and three failures, from slots 0, 2 and 3. The good sound in slot 1 is left out.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(fullPath("GUN_Fire.wav") + ": ")));
  EXPECT_TRUE(lines[2].startsWith(QString::fromStdString(fullPath("empty.wav") + ": ")));
  EXPECT_TRUE(lines[3].startsWith(QString::fromStdString(fullPath("bird7.wav") + ": ")));
}

TEST_F(UnloadableSound, NothingToReportShowsNoMessage) {
  Sound s;
  s.load(writeSound("good.wav", wavefiles::WaveBytes(wavefiles::LeftRamp(300))));
  ReportFailedSounds();
  EXPECT_TRUE(mBoxes.all().empty());
}

TEST_F(UnloadableSound, ASoundFromTheProgramsResourcesIsReportedMissing) {
  // The program carries no sound resources; such a load takes its slot and is reported.
  const int16_t slot =
      LoadSoundSlot("GUN_Fire", false, true, false, false, false, false, false, nullptr);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(soundSlots[0].status, kSlotLoaded);
  EXPECT_EQ(soundSlots[0].buffer, nullptr);
  ReportFailedSounds();
  ASSERT_EQ(mBoxes.all().size(), 1u);
  // The leading line break shows that the entry starts its own line, with the resource name as
  // given and no folder before it.
  EXPECT_TRUE(mBoxes.all()[0].text.contains(QStringLiteral("\nGUN_Fire: ")));
}

TEST(SoundDevice, ThatCannotBeOpenedShowsTheMessageAndFails) {
  // SDL takes its audio driver from this variable when audio starts, so it must be set before
  // InitDSound.
  ScopedEnv driver("SDL_AUDIODRIVER", "nonexistent");
  // Closed first, so that InitDSound has to open the device anew under the driver name set above.
  audio::CloseDevice();
  // Empties the table of anything earlier tests left, or the check for an empty table below would
  // prove nothing.
  ResetSoundTable();
  MessageBoxes boxes;
  EXPECT_FALSE(InitDSound(0));
  ASSERT_EQ(boxes.all().size(), 1u);
  EXPECT_EQ(boxes.all()[0].text, QStringLiteral("Unable to initialize DirectSound."));
  EXPECT_EQ(boxes.all()[0].style, toolkit::vbOKOnly);
  EXPECT_EQ(boxes.all()[0].caption, QStringLiteral("The Quelpy Bird Game"));
  // Unlike a successful start, which leaves one free slot.
  EXPECT_TRUE(soundSlots.empty()) << "no table is made";
  EXPECT_FALSE(audio::DeviceOpen());
}

}  // namespace

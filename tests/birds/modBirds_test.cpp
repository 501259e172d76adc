// SPDX-License-Identifier: GPL-3.0-or-later
#include "birds/modBirds.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "birds/BirdFiles.h"
#include "birds/clsBird.h"
#include "graphics/GameScreen.h"
#include "platform/PictureBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Random.h"
#include "platform/gdiBitmapFile.h"
#include "platform/gdiSurfaces.h"
#include "sound/DSound.h"
#include "sound/modSound.h"
#include "support/MessageBoxes.h"

namespace {

using birdtest::PictureFile;

// The colour of the picture a table entry holds, or -1 when it holds none.
int64_t ColourIn(const MemoryDC& dc) {
  const gdi::Surface* s = gdi::SurfaceOf(dc.HDC());
  if (dc.HDC() == 0 || s == nullptr || s->pixels.empty()) return -1;
  return s->pixels[0] & 0xFFFFFF;
}

uint32_t ColourOfFile(const std::string& name) {
  for (const PictureFile& f : birdtest::BirdPictureFiles())
    if (f.name == name) return birdtest::ColourOf(f);
  ADD_FAILURE() << "no such picture " << name;
  return 0;
}

struct TableEntry {
  const char* table;
  std::array<std::unique_ptr<MemoryDC>, 11> modBirds::*entries;
  const char* flightStem;       // "BirdL" ...
  const char* explosionSuffix;  // ".bmp" or "mask.bmp"
};

const std::vector<TableEntry>& PictureTables() {
  static const std::vector<TableEntry> tables = {
      {"leftFrames", &modBirds::leftFrames, "BirdL", ".bmp"},
      {"rightFrames", &modBirds::rightFrames, "BirdR", ".bmp"},
      {"leftMasks", &modBirds::leftMasks, "BirdL", "mask.bmp"},
      {"rightMasks", &modBirds::rightMasks, "BirdR", "mask.bmp"},
  };
  return tables;
}

std::string FileOfEntry(const TableEntry& t, int i) {
  if (i < 5) return t.flightStem + std::to_string(i + 1) + t.explosionSuffix;
  return "explosion" + std::to_string(i - 4) + t.explosionSuffix;
}

class LoadBirdsTest : public ::testing::Test {
 protected:
  void SetUp() override { birdtest::StartSoundTable(); }

  modBirds tables;  // fresh for every test
  modSound sound;
};

TEST_F(LoadBirdsTest, EveryEntryHoldsItsOwnFileAtTheBirdSize) {
  birdtest::ProgramFolder folder(true);
  MessageBoxes boxes;
  tables.LoadBirds();
  EXPECT_TRUE(boxes.all().empty());

  for (const TableEntry& t : PictureTables()) {
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(std::string(t.table) + "(" + std::to_string(i) + ")");
      const auto& entry = (tables.*t.entries)[static_cast<size_t>(i)];
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(ColourIn(*entry), ColourOfFile(FileOfEntry(t, i))) << FileOfEntry(t, i);
      // The bird size, not the 4 x 2 of the file.
      EXPECT_EQ(entry->Xsize(), 140);
      EXPECT_EQ(entry->Ysize(), 148);
    }
    EXPECT_EQ((tables.*t.entries)[10], nullptr) << t.table;
  }
  // The explosion is one file per pair but two objects, with a picture each.
  for (size_t i = 5; i < 10; ++i) {
    EXPECT_NE(tables.leftFrames[i].get(), tables.rightFrames[i].get());
    EXPECT_NE(tables.leftFrames[i]->HDC(), tables.rightFrames[i]->HDC());
    EXPECT_NE(tables.leftMasks[i]->HDC(), tables.rightMasks[i]->HDC());
  }

  // Sounds: named relative to the program's folder, loaded in table order into consecutive
  // slotNumbers.
  std::vector<std::string> names;
  std::vector<int16_t> slotNumbers;
  for (size_t i = 0; i < 7; ++i) {
    ASSERT_NE(tables.birdSounds[i], nullptr);
    slotNumbers.push_back(tables.birdSounds[i]->slot());
  }
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_NE(tables.explosionSounds[i], nullptr);
    slotNumbers.push_back(tables.explosionSounds[i]->slot());
  }
  for (int16_t slot : slotNumbers) {
    const SoundSlot& s = soundSlots.at(static_cast<size_t>(slot));
    names.push_back(s.soundFile);
    EXPECT_NE(s.buffer, nullptr) << s.soundFile;
    EXPECT_EQ(s.status, kSlotLoaded);
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "\\Sounds\\Bird1.wav", "\\Sounds\\Bird2.wav", "\\Sounds\\Bird3.wav",
                "\\Sounds\\Bird4.wav", "\\Sounds\\Bird5.wav", "\\Sounds\\Bird6.wav",
                "\\Sounds\\Bird7.wav", "\\Sounds\\Explosion1.wav", "\\Sounds\\Explosion2.wav",
                "\\Sounds\\Explosion3.wav", "\\Sounds\\Explosion4.wav"}));
  for (size_t i = 1; i < slotNumbers.size(); ++i) EXPECT_EQ(slotNumbers[i], slotNumbers[i - 1] + 1);
  EXPECT_EQ(tables.birdSounds[7], nullptr);
  EXPECT_EQ(tables.explosionSounds[4], nullptr);
}

// At twice the density the twins stay as lean as each is loaded alone (masks in one bit a pixel,
// a file loaded twice held once; checking a twin's size gives nothing pixels of its own), and a
// pair drawn from its twins holds no picture at its own size, which still answers for its size.
TEST_F(LoadBirdsTest, AtDensityTwoTheBuiltPicturesAndTwinsStayLean) {
  toolkit::SetProgramFolder(QUELPY_GAME_DIR);
  size_t lean = 0;
  for (const char* stem : {"BirdL", "BirdR", "explosion"})
    for (int i = 1; i <= 5; ++i)
      for (const char* kind : {"", "mask"})
        for (const char* density : {"@2x"}) {
          const std::string file = std::string(QUELPY_GAME_DIR) + "/Graphics/" + stem +
                                   std::to_string(i) + kind + density + ".bmp";
          const size_t before = gdi::HeldPixelBytes();
          const gdi::HBITMAP alone = gdi::LoadImage(file, gdi::PictureForm::kSmallest);
          ASSERT_NE(alone, 0) << file;
          lean += gdi::HeldPixelBytes() - before;
          gdi::DeleteObject(alone);
        }
  MessageBoxes boxes;
  const size_t before = gdi::HeldPixelBytes();
  tables.LoadBirds(2);
  EXPECT_TRUE(boxes.all().empty());
  for (const auto* table :
       {&tables.leftFrames, &tables.rightFrames, &tables.leftMasks, &tables.rightMasks})
    for (size_t i = 0; i < 10; ++i) {
      const MemoryDC& picture = *(*table)[i];
      EXPECT_GT(picture.HDC2x(), 0);
      EXPECT_EQ(picture.HDC(), 0) << "drawn from its twin alone";
      int width = 0, height = 0;
      ASSERT_TRUE(picture.PictureSize(&width, &height));
      EXPECT_EQ(width, 140);
      EXPECT_EQ(height, 148);
    }
  EXPECT_EQ(gdi::HeldPixelBytes() - before, lean);
  tables.UnloadBirds();
  toolkit::SetProgramFolder("");
}

TEST_F(LoadBirdsTest, MissingFilesAreReportedOncePerLoadAndTheBirdStillFliesAndCanBeHit) {
  birdtest::ProgramFolder folder(false);
  MessageBoxes boxes;
  tables.LoadBirds();
  // One message per failed load: the 20 bird pictures and masks once, the 10 explosion pictures
  // and masks once per facing. Missing sounds are left to the sound table's own report at the end
  // of start-up.
  EXPECT_EQ(boxes.count(QStringLiteral("Failure in creating dc")), 40);
  EXPECT_EQ(boxes.all().size(), 40u);

  for (const TableEntry& t : PictureTables()) {
    for (int i = 0; i < 10; ++i) {
      const auto& entry = (tables.*t.entries)[static_cast<size_t>(i)];
      ASSERT_NE(entry, nullptr) << t.table << i;
      EXPECT_EQ(entry->HDC(), 0);
      EXPECT_EQ(entry->Xsize(), 140);
      EXPECT_EQ(entry->Ysize(), 148);
    }
  }
  for (size_t i = 0; i < 7; ++i) ASSERT_NE(tables.birdSounds[i], nullptr);
  for (size_t i = 0; i < 4; ++i) ASSERT_NE(tables.explosionSounds[i], nullptr);

  // A play field of its own (its background is missing too: one more message).
  QImage white(600, 400, QImage::Format_RGB32);
  white.fill(Qt::white);
  PictureBox front, buffer;
  front.setPicture(white);
  buffer.setPicture(white);
  GameScreen screen;
  screen.load(front, buffer, toolkit::ProgramPath("\\Graphics\\BackGround.bmp"));
  boxes.clear();

  sound.SetSoundOn(true);
  ClearScriptedRnd();
  clsBird bird(tables, sound);
  bird.init(screen);
  ScriptRnd({0.0, 0.5, 0.0, 0.0, 0.9});  // from the right at row 160
  bird.appear();
  for (int i = 0; i < 4; ++i) {
    ScriptRnd({0.0, 0.5, 0.5, 0.5});  // a call every move
    bird.move();
    bird.draw();
  }
  EXPECT_EQ(bird.posX(), 610 + 7 - 3 * 7);  // in, turned at the bound, then left
  EXPECT_EQ(bird.frame(), 2);
  ScriptRnd({0.5});
  EXPECT_TRUE(
      bird.hit(static_cast<int16_t>(bird.posX() + 50), static_cast<int16_t>(bird.posY() + 60)));
  EXPECT_EQ(bird.state(), clsBird::kExploding);
  ScriptRnd({0.5, 0.5, 0.5});
  bird.move();
  bird.draw();
  EXPECT_EQ(bird.frame(), 5);
  // Nothing was drawn onto the white field and nothing more was reported.
  const gdi::Surface* s = gdi::SurfaceOf(buffer.hDC());
  ASSERT_NE(s, nullptr);
  for (uint32_t p : s->pixels) ASSERT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_TRUE(boxes.all().empty());
  ClearScriptedRnd();
}

}  // namespace

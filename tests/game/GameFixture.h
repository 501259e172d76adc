// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A loaded game for the tests: a program folder of its own (the built pictures and sounds linked
// in, minus any a test leaves out, and room for scores.dat), the main window after start-up, the
// message boxes caught, and helpers to tick, place birds and read sounds and pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "birds/clsBird.h"
#include "game/frmBirds_Main.h"
#include "game/modGame.h"
#include "platform/PictureBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Random.h"
#include "platform/gdiBitmapFile.h"
#include "platform/gdiSurfaces.h"
#include "sound/DSound.h"
#include "sound/Sound.h"
#include "sound/modSound.h"
#include "support/GameWorld.h"
#include "support/MessageBoxes.h"
#include "support/ModalCloser.h"
#include "ui/Forms.h"

namespace gametest {

using gameworld::MakeProgramFolder;

inline std::vector<uint32_t> PixelsOf(gdi::HDC dc) {
  const gdi::Surface* surface = gdi::SurfaceOf(dc);
  return surface ? surface->pixels : std::vector<uint32_t>{};
}

// The pixels of a bitmap file as the drawing layer reads it.
inline std::vector<uint32_t> PixelsOfFile(const std::string& fileName) {
  const gdi::HDC dc = gdi::CreateCompatibleDC(0);
  const gdi::HBITMAP bitmap = gdi::LoadImage(fileName);
  gdi::SelectObject(dc, bitmap);
  std::vector<uint32_t> pixels = PixelsOf(dc);
  gdi::DeleteDC(dc);
  gdi::DeleteObject(bitmap);
  return pixels;
}

// What the sound table last did with a sound's slot: loaded and untouched, playing or stopped
// (the kSlot statuses).
inline std::string StatusOf(const Sound& sound) {
  return soundSlots.at(static_cast<size_t>(sound.slot())).status;
}

// Marks every loaded sound as untouched, so that a test sees which ones it played.
inline void MarkSoundsUntouched() {
  MarkSoundSlotsUntouched();
}

// Closes every modal dialog that opens, so that a command that opens a window returns and the test
// can say which window it was.
using ::ModalCloser;

class GameTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSeed = 20240611;

  // Pictures of Graphics/ that this test's program folder lacks.
  virtual QStringList MissingPictures() const { return {}; }

  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    MakeProgramFolder(folder.path(), MissingPictures());
    world.emplace(folder.path());
    form = std::make_unique<frmBirds_Main>();
    ASSERT_TRUE(form->Form_Load(kSeed));
  }

  void TearDown() override {
    form.reset();
    world.reset();
  }

  // Timer events as the timer delivers them.
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) form->tmrGame_Timer();
  }

  // From the title screen into a running game with no bird on the field.
  void StartRunningGame() {
    Tick();
    form->mnuGo_Click();
    ASSERT_EQ(game().gameState, modGame::kRunning);
  }

  // The game the window made at start-up.
  modGame& game() const { return form->game(); }

  void PlaceBird(int slot, int16_t x, int16_t y, int32_t state = clsBird::kFlying) {
    BirdFields fields;
    fields.posX = x;
    fields.posY = y;
    fields.speedX = 7.5;
    fields.speedY = 2.5;
    fields.state = state;
    fields.frame = (state == clsBird::kExploding) ? 5 : 0;
    fields.facing = 1;
    game().birds[static_cast<size_t>(slot)]->setForTest(fields);
  }

  Qt::CursorShape FieldPointer() const { return form->picScreen->cursor().shape(); }

  std::vector<uint32_t> FieldPixels() const { return PixelsOf(form->picScreen->hDC()); }
  std::vector<uint32_t> BackgroundPixels() const {
    return PixelsOfFile(toolkit::ProgramPath("\\Graphics\\BackGround.bmp"));
  }

  QTemporaryDir folder;
  MessageBoxes messages;
  std::optional<gameworld::GameWorld> world;
  std::unique_ptr<frmBirds_Main> form;
};

}  // namespace gametest

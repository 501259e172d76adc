// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every game test stands on: a program folder of its own (the built pictures and sounds
// linked in), the random source unscripted, and at the end the secondary windows, the random
// source and the folder given back, in one place. On it a test either starts the real main window
// (the game fixtures do) or a fresh game on a fake window that records what the rules show.

#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/GameWindow.h"
#include "game/modGame.h"
#include "platform/PictureBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Random.h"
#include "platform/toolkit.h"
#include "sound/DSound.h"
#include "ui/Forms.h"

namespace gameworld {

// Links the built Graphics/ pictures one by one (leaving out the named ones) and the Sounds/
// folder into folder.
inline void MakeProgramFolder(const QString& folder, const QStringList& leaveOut) {
  const QString built = QStringLiteral(QUELPY_GAME_DIR);
  QDir(folder).mkdir(QStringLiteral("Graphics"));
  const QDir pictures(built + QStringLiteral("/Graphics"));
  for (const QString& name : pictures.entryList(QDir::Files)) {
    if (leaveOut.contains(name)) continue;
    QFile::link(pictures.filePath(name), folder + QStringLiteral("/Graphics/") + name);
  }
  QFile::link(built + QStringLiteral("/Sounds"), folder + QStringLiteral("/Sounds"));
}

// A window for the rules alone: a play field and back buffer of its own, a timer nobody starts,
// and a record of everything the game showed, in order.
class FakeGameWindow : public GameWindow {
 public:
  struct Ranges {
    int fastest, slowest, mostBirds, mostBullets;
    bool operator==(const Ranges&) const = default;
  };
  struct Gauges {
    int speed, birds, bullets;
    bool operator==(const Gauges&) const = default;
  };
  struct Press {
    StatusButton button;
    bool pressed;
    bool operator==(const Press&) const = default;
  };

  // The field holds the program folder's background, as the main window's start-up puts it
  // there, or a black field of the laid-out size when there is none.
  FakeGameWindow() {
    if (!screen.loadPicture(toolkit::ProgramPath(modGame::kBackgroundFile)))
      screen.setBlankPicture(600, 400, 0);
    buffer.setBlankPicture(600, 400, 0);
  }

  void SetGaugeRanges(int fastest, int slowest, int mostBirds, int mostBullets) override {
    ranges.push_back({fastest, slowest, mostBirds, mostBullets});
  }
  void ShowGauges(int speed, int birds, int bullets) override {
    gauges.push_back({speed, birds, bullets});
  }
  void ShowScore(const QString& text) override { scores.push_back(text); }
  void PressToolbarButton(StatusButton button, bool pressed) override {
    presses.push_back({button, pressed});
  }
  void SetFieldPointer(int code) override { pointers.push_back(code); }
  void SetMouseIcon(const QCursor& picture) override { mouseIcons.push_back(picture.shape()); }
  void PaintBufferLandscape() override { ++landscapes; }
  // Closed at once, reading the score as the real window's Close does.
  void ShowGameOver(std::function<int32_t()> scoreReader) override {
    gameOvers.push_back(scoreReader());
  }
  void OfferScore(int32_t finalScore) override { offered.push_back(finalScore); }
  PictureBox& FieldScreen() override { return screen; }
  PictureBox& FieldBuffer() override { return buffer; }
  double FieldPixelRatio() const override { return 1.0; }
  QTimer& GameTimer() override { return timer; }

  // Forgets what was shown so far, so that a test sees what its own step shows.
  void Forget() {
    ranges.clear();
    gauges.clear();
    scores.clear();
    presses.clear();
    pointers.clear();
    mouseIcons.clear();
    landscapes = 0;
    gameOvers.clear();
    offered.clear();
  }

  std::vector<Ranges> ranges;
  std::vector<Gauges> gauges;
  std::vector<QString> scores;
  std::vector<Press> presses;
  std::vector<int> pointers;
  std::vector<Qt::CursorShape> mouseIcons;
  int landscapes = 0;
  std::vector<int32_t> gameOvers;  // the score each game-over window read as it closed
  std::vector<int32_t> offered;    // the scores offered to the high-score table

  PictureBox screen, buffer;
  QTimer timer;
};

// The program folder and the random source for one test. Made once the folder holds what the test
// wants; what the test started on it (a main window) must have ended before it goes.
class GameWorld {
 public:
  explicit GameWorld(const QString& programFolder) {
    toolkit::SetProgramFolder(programFolder.toStdString());
    ClearScriptedRnd();
  }
  ~GameWorld() {
    EndFakeGame();
    UnloadForms();
    ClearScriptedRnd();
    toolkit::SetProgramFolder(std::string());
  }
  GameWorld(const GameWorld&) = delete;
  GameWorld& operator=(const GameWorld&) = delete;

  // A fresh game on a fake window, not yet started: every value as the program starts.
  modGame& MakeFakeGame() {
    EndFakeGame();
    mWindow = std::make_unique<FakeGameWindow>();
    mGame = std::make_unique<modGame>(*mWindow);
    return *mGame;
  }
  // A fresh game on a fake window, started as the main window starts one: the sound table, the
  // timer at its start interval, InitGame with the seed. Gives nothing when there is no sound
  // device.
  modGame* StartFakeGame(uint32_t seed) {
    modGame& game = MakeFakeGame();
    if (!InitDSound(0)) return nullptr;
    mSoundStarted = true;
    game.timerInterval = modGame::kStartInterval;
    mWindow->timer.setInterval(game.timerInterval);
    game.InitGame(seed);
    return &game;
  }
  // The game first, then its window and the sounds it loaded.
  void EndFakeGame() {
    mGame.reset();
    mWindow.reset();
    if (mSoundStarted) ReleaseAllSounds();
    mSoundStarted = false;
  }

  FakeGameWindow& window() { return *mWindow; }
  modGame& game() { return *mGame; }

 private:
  std::unique_ptr<FakeGameWindow> mWindow;
  std::unique_ptr<modGame> mGame;
  bool mSoundStarted = false;
};

}  // namespace gameworld

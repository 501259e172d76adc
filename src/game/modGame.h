// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game: its whole state and the procedures of start-up, the tick, shooting and the commands.
// The main window makes one in Form_Load and forwards its event handlers to it; tests make one
// afresh for every scene.

#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "birds/clsBird.h"
#include "birds/modBirds.h"
#include "graphics/GameScreen.h"
#include "graphics/MemoryDC.h"
#include "sound/Sound.h"
#include "sound/modSound.h"

class GameWindow;

class modGame {
 public:
  // Game states.
  static constexpr int32_t kStopped = 0;
  static constexpr int32_t kRunning = 1;
  static constexpr int32_t kPaused = 2;

  // The timer interval in milliseconds: the game's speed (smaller is faster).
  static constexpr int16_t kStartInterval = 50;
  static constexpr int16_t kFastestInterval = 20;
  static constexpr int16_t kSlowestInterval = 70;
  static constexpr int16_t kSpeedStep = 3;

  // tickCount counts 1 to kTickCycle and then starts again at 1. The cycle is the largest
  // multiple of 30 that a 32-bit count holds, so every 5th and every 30th tick stays in step
  // across the wrap.
  static constexpr int32_t kTickCycle = INT32_MAX - INT32_MAX % 30;
  // The score stops here instead of overflowing: far beyond any game a player can play.
  static constexpr int32_t kMostScore = INT32_MAX;

  // The play field's own picture, which also clears the back buffer.
  static constexpr char kBackgroundFile[] = "\\Graphics\\BackGround.bmp";

  // A game as the program starts: numbers 0, flags false, nothing loaded, shown through form.
  explicit modGame(GameWindow& form);
  modGame(const modGame&) = delete;
  modGame& operator=(const modGame&) = delete;
  // Frees the game's objects (the birds before their screen and tables) while the drawing layer
  // that their pictures live in still exists.
  ~modGame();

  // Seeds the random source with seed when given (a repeatable game), otherwise with the seconds
  // since midnight.
  void InitGame(std::optional<uint32_t> seed = std::nullopt);
  void GameTick();
  void UpdateStatus();
  void TitleFrame();
  void PrepareTitle();
  void RunningFrame();
  void PausedFrame();
  void AddBird();
  void MoveAndDrawBirds();
  void AddBullet(bool playReload);
  void GameOver();
  void Shoot(int16_t x, int16_t y);
  void GoGame();
  void StartGame();
  void PauseGame();
  void StopGame();
  void ToggleSound();
  void SpeedUp();
  void SlowDown();

  // The game's state. The objects are declared so that each outlives what refers to it: the
  // sound switch and the bird tables, then the screen, then the birds.
  int32_t tickCount = 0;
  int32_t gameState = kStopped;
  int32_t score = 0;
  int16_t timerInterval = 0;
  bool soundSwitch = false;
  modSound sound;  // the switch PlaySnd and StopSnd obey, set from soundSwitch
  modBirds birdTables;
  QTimer* gameTimer = nullptr;
  std::unique_ptr<GameScreen> gameScreen;
  std::array<std::unique_ptr<clsBird>, 10> birds;
  int16_t birdCount = 0;
  int16_t bullets = 0;
  bool titleReady = false;
  std::unique_ptr<MemoryDC> titleImage;
  std::unique_ptr<MemoryDC> titleMask;
  std::unique_ptr<Sound> sndFire;
  std::unique_ptr<Sound> sndCock;
  std::unique_ptr<Sound> sndEmpty;

 private:
  void AddPoints(int32_t points);
  void LoadMouseIcon();

  GameWindow& gameForm;  // the window the game shows itself through
};

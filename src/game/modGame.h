// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole state of the game, shared by its procedures and the main window's event handlers.

#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "birds/clsBird.h"
#include "graphics/GameScreen.h"
#include "graphics/MemoryDC.h"
#include "sound/Sound.h"

class frmBirds_Main;

namespace modGame {

// Game states.
constexpr int32_t kStopped = 0;
constexpr int32_t kRunning = 1;
constexpr int32_t kPaused = 2;

// The timer interval in milliseconds: the game's speed (smaller is faster).
constexpr int16_t kStartInterval = 50;
constexpr int16_t kFastestInterval = 20;
constexpr int16_t kSlowestInterval = 70;
constexpr int16_t kSpeedStep = 3;

// tickCount counts 1 to kTickCycle and then starts again at 1. The cycle is the largest multiple
// of 30 that a 32-bit count holds, so every 5th and every 30th tick stays in step across the wrap.
constexpr int32_t kTickCycle = INT32_MAX - INT32_MAX % 30;
// The score stops here instead of overflowing: far beyond any game a player can play.
constexpr int32_t kMostScore = INT32_MAX;

// The play field's own picture, which also clears the back buffer.
constexpr char kBackgroundFile[] = "\\Graphics\\BackGround.bmp";

extern int32_t tickCount;
extern int32_t gameState;
extern int32_t score;
extern int16_t timerInterval;
extern bool soundSwitch;
extern QTimer* gameTimer;
extern std::unique_ptr<GameScreen> gameScreen;
extern std::array<std::unique_ptr<clsBird>, 10> birds;
extern int16_t birdCount;
extern int16_t bullets;
extern bool titleReady;
extern std::unique_ptr<MemoryDC> titleImage;
extern std::unique_ptr<MemoryDC> titleMask;
extern std::unique_ptr<Sound> sndFire;
extern std::unique_ptr<Sound> sndCock;
extern std::unique_ptr<Sound> sndEmpty;

// Seeds the random source with seed when given (a repeatable game), otherwise with the seconds
// since midnight.
void InitGame(frmBirds_Main& form, std::optional<uint32_t> seed = std::nullopt);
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

// Every variable as the program starts: numbers 0, flags false, references empty. The objects
// go in an order that lets each outlive what refers to it (the birds before their screen).
void ResetState();

// The end of the program: frees the game's objects and the bird tables while the drawing layer
// that their pictures live in still exists.
void UnloadGame();

}  // namespace modGame

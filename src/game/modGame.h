#pragma once
// The whole state of the game, shared by its procedures and the main window's event handlers.

#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>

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

void InitGame(frmBirds_Main& form);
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

}  // namespace modGame

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/modGame.h"

#include <QCursor>
#include <QString>

#include "game/GameWindow.h"
#include "platform/PictureBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Random.h"
#include "platform/toolkit.h"
#include "sound/modSound.h"

namespace {

constexpr int16_t kBirdsThatWin = 10;
constexpr int16_t kMostBullets = 10;
constexpr int32_t kPointsPerHit = 50;
constexpr int32_t kPointsForSurviving = 1;
constexpr int32_t kStatusEvery = 5;
constexpr int32_t kSurvivalEvery = 5;
constexpr int32_t kReloadEvery = 30;
static_assert(modGame::kTickCycle % kReloadEvery == 0 && modGame::kTickCycle % kStatusEvery == 0);

// A bird comes in when score / 100 + 20 beats r x 1000: (20 + score / 100) in 1000 per tick.
constexpr double kArrivalScale = 1000.0;
constexpr double kArrivalBase = 20.0;
constexpr double kArrivalScorePerPoint = 100.0;

// The speed gauge shows this minus the interval, so a faster game fills it further.
constexpr int kSpeedGaugeBase = 90;

constexpr int16_t kTitleWidth = 432;
constexpr int16_t kTitleHeight = 31;
constexpr int16_t kTitleX = 76;
constexpr int16_t kTitleY = 13;

using StatusButton = GameWindow::StatusButton;

constexpr char kTitleFile[] = "\\Graphics\\title.bmp";
constexpr char kTitleMaskFile[] = "\\Graphics\\titlemask.bmp";
constexpr char kPointerFile[] = "\\Graphics\\cursor.ico";

constexpr int kNoDropPointer = GameWindow::kNoDropPointer;
constexpr int kCustomPointer = GameWindow::kCustomPointer;

}  // namespace

modGame::modGame(GameWindow& form) : gameForm(form) {}

modGame::~modGame() = default;

void modGame::AddPoints(int32_t points) {
  score = (score > kMostScore - points) ? kMostScore : score + points;
}

// The custom pointer picture is read anew at every game start. A missing or damaged file is
// reported and the game goes on with the system's crosshair instead.
void modGame::LoadMouseIcon() {
  const std::string fileName = toolkit::ProgramPath(kPointerFile);
  QCursor picture;
  if (PictureBox::PointerPicture(QString::fromStdString(fileName), gameForm.FieldPixelRatio(),
                                 &picture)) {
    gameForm.SetMouseIcon(picture);
    return;
  }
  gameForm.SetMouseIcon(QCursor(Qt::CrossCursor));
  toolkit::MsgBox(QStringLiteral("The pointer picture \"%1\" is missing or damaged.\n"
                                 "The game goes on with the crosshair pointer.")
                      .arg(QString::fromStdString(fileName)),
                  toolkit::vbExclamation);
}

void modGame::InitGame(std::optional<uint32_t> seed) {
  GameWindow& form = gameForm;
  Randomize(seed ? *seed : SecondsSinceMidnight());

  gameScreen = std::make_unique<GameScreen>();
  gameScreen->load(form.FieldScreen(), form.FieldBuffer(), toolkit::ProgramPath(kBackgroundFile));
  // The back buffer's first picture shows only where clearing it with the background leaves it
  // uncovered, so it is painted only then.
  int backgroundWidth = 0, backgroundHeight = 0;
  if (!gameScreen->background().PictureSize(&backgroundWidth, &backgroundHeight) ||
      backgroundWidth < form.FieldScreen().ScaleWidth() ||
      backgroundHeight < form.FieldScreen().ScaleHeight())
    form.PaintBufferLandscape();

  gameTimer = &form.GameTimer();

  soundSwitch = true;
  sound.SetSoundOn(soundSwitch);

  sndFire = std::make_unique<Sound>();
  sndFire->load("\\Sounds\\GUN_Fire.wav");
  sndCock = std::make_unique<Sound>();
  sndCock->load("\\Sounds\\GUN_Cock.wav");
  sndEmpty = std::make_unique<Sound>();
  sndEmpty->load("\\Sounds\\GUN_Empty.wav");

  birdTables.LoadBirds(gameScreen->Density());

  for (auto& bird : birds) {
    bird = std::make_unique<clsBird>(birdTables, sound);
    bird->init(*gameScreen);
  }

  form.SetGaugeRanges(kFastestInterval, kSlowestInterval, kBirdsThatWin, kMostBullets);

  titleImage = std::make_unique<MemoryDC>();
  titleMask = std::make_unique<MemoryDC>();
  titleImage->load(toolkit::ProgramPath(kTitleFile), kTitleWidth, kTitleHeight,
                   gameScreen->Density());
  titleMask->load(toolkit::ProgramPath(kTitleMaskFile), kTitleWidth, kTitleHeight,
                  gameScreen->Density());
  MemoryDC::ReleasePictures1x(*titleImage, *titleMask);
}

void modGame::GameTick() {
  tickCount = (tickCount >= kTickCycle) ? 1 : tickCount + 1;

  // No rule lets these fall below 0; the floor is kept all the same, since a gauge refuses a value
  // below its range (and would go on showing the old one) and the score panel would show a sign.
  if (birdCount < 0) birdCount = 0;
  if (score < 0) score = 0;
  if (bullets < 0) bullets = 0;

  if (tickCount % kStatusEvery == 0) UpdateStatus();

  switch (gameState) {
    case kStopped:
      TitleFrame();
      break;
    case kPaused:
      PausedFrame();
      break;
    default:
      RunningFrame();
      break;
  }
}

void modGame::UpdateStatus() {
  GameWindow& form = gameForm;
  form.ShowScore(QString::number(score));
  form.ShowGauges(kSpeedGaugeBase - timerInterval, birdCount, bullets);
  form.PressToolbarButton(StatusButton::Sound, soundSwitch);
  // Play, Pause and Stop are only ever pressed here; their button group releases the other two.
  if (gameState == kRunning)
    form.PressToolbarButton(StatusButton::Play, true);
  else if (gameState == kPaused)
    form.PressToolbarButton(StatusButton::Pause, true);
  else if (gameState == kStopped)
    form.PressToolbarButton(StatusButton::Stop, true);
}

void modGame::RunningFrame() {
  gameScreen->clearBuffer();

  if (tickCount % kReloadEvery == 0 && bullets < kMostBullets) AddBullet(true);

  if (tickCount % kSurvivalEvery == 0) AddPoints(kPointsForSurviving);

  if (birdCount < kBirdsThatWin) {
    const double r = Rnd();
    // Both sides are compared in single precision, and the score is divided as a fraction.
    const float threshold = static_cast<float>(score / kArrivalScorePerPoint + kArrivalBase);
    const float drawn = static_cast<float>(r * kArrivalScale);
    if (threshold > drawn) AddBird();
  } else {
    GameOver();
  }

  // These still run after a lost game: the birds are shown once more over the plain field.
  MoveAndDrawBirds();
  gameScreen->drawBuffer();
}

void modGame::PausedFrame() {
  gameScreen->drawBuffer();
}

void modGame::TitleFrame() {
  if (!titleReady) PrepareTitle();
  gameScreen->clearBuffer();
  if (birdCount < 1) AddBird();
  MoveAndDrawBirds();
  gameScreen->draw(*titleImage, *titleMask, kTitleX, kTitleY);
  gameScreen->drawBuffer();
}

void modGame::PrepareTitle() {
  gameForm.SetFieldPointer(kNoDropPointer);
  score = 0;
  bullets = kMostBullets;
  birdCount = 0;
  for (auto& bird : birds) bird->Zero();
  titleReady = true;
}

void modGame::AddBird() {
  for (auto& bird : birds) {
    if (!bird->exist()) {
      bird->appear();
      birdCount++;
      return;
    }
  }
}

void modGame::MoveAndDrawBirds() {
  for (auto& bird : birds) {
    bird->move();
    bird->draw();
  }
}

void modGame::AddBullet(bool playReload) {
  if (bullets < kMostBullets) {
    bullets++;
    if (playReload) sound.PlaySnd(*sndCock);
  }
}

void modGame::GameOver() {
  // Paused while the window is up, so that shots are ignored.
  gameState = kPaused;
  gameScreen->clearBuffer();
  gameScreen->drawBuffer();
  // Opened inside the tick: the timer handler drops every tick until this returns, which is after
  // the score has been offered and the high-score window opened from here has closed.
  gameForm.ShowGameOver([this] { return score; });
  gameState = kStopped;
}

void modGame::Shoot(int16_t x, int16_t y) {
  if (gameState != kRunning) return;
  if (bullets < 1) {
    sound.PlaySnd(*sndEmpty);
    return;
  }
  bullets--;
  sound.PlaySnd(*sndFire);
  // Every bird is asked: one shot through overlapping birds hits each of them.
  for (auto& bird : birds) {
    bool hitFlag = bird->hit(x, y);
    if (hitFlag) {
      // The shot is cut off, so that the bird's explosion is heard alone.
      sound.StopSnd(*sndFire);
      AddPoints(kPointsPerHit);
      birdCount--;
      // The flag, false again, is the reload sound's switch: the bullet a hit gives back comes
      // back silently.
      hitFlag = false;
      AddBullet(hitFlag);
    }
  }
}

void modGame::GoGame() {
  if (gameState == kRunning) return;
  if (gameState == kPaused) {
    gameState = kRunning;
    gameForm.SetFieldPointer(kCustomPointer);
    return;
  }
  StartGame();
}

void modGame::StartGame() {
  LoadMouseIcon();
  gameForm.SetFieldPointer(kCustomPointer);
  score = 0;
  bullets = kMostBullets;
  birdCount = 0;
  titleReady = false;
  for (auto& bird : birds) bird->Zero();
  gameState = kRunning;
}

void modGame::PauseGame() {
  if (gameState != kRunning) return;
  gameForm.SetFieldPointer(kNoDropPointer);
  gameState = kPaused;
}

void modGame::StopGame() {
  if (gameState == kStopped) return;
  // A copy taken before any window opens: ticks go on behind the windows, and the next one
  // resets score for the title screen.
  const int32_t finalScore = score;
  gameState = kStopped;
  gameForm.OfferScore(finalScore);
}

void modGame::ToggleSound() {
  soundSwitch = !soundSwitch;
  sound.SetSoundOn(soundSwitch);
}

void modGame::SpeedUp() {
  timerInterval = static_cast<int16_t>(timerInterval - kSpeedStep);
  if (timerInterval < kFastestInterval) timerInterval = kFastestInterval;
  gameTimer->setInterval(timerInterval);
}

void modGame::SlowDown() {
  timerInterval = static_cast<int16_t>(timerInterval + kSpeedStep);
  if (timerInterval > kSlowestInterval) timerInterval = kSlowestInterval;
  gameTimer->setInterval(timerInterval);
}

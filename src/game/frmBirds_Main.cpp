// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/frmBirds_Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QImage>
#include <QToolBar>
#include <cmath>
#include <utility>

#include "game/modGame.h"
#include "platform/PictureBox.h"
#include "platform/ProgramFolder.h"
#include "platform/toolkit.h"
#include "scores/frmHiScores.h"
#include "sound/DSound.h"
#include "ui/Forms.h"
#include "ui/frmExit.h"
#include "ui/frmGameOver.h"
#include "ui/frmInfo.h"

namespace {

// The window is sized around the play field with room for the frame, menu, toolbar, gauges and
// status bar.
constexpr double kExtraWidthTwips = 72;
constexpr double kExtraHeightTwips = 1728;

static_assert(GameWindow::kNoDropPointer == frmBirds_MainLayout::kNoDropPointer &&
              GameWindow::kCustomPointer == frmBirds_MainLayout::kCustomPointer);

}  // namespace

frmBirds_Main::frmBirds_Main(QWidget* parent) : frmBirds_MainLayout(parent) {
  connectHandlers();
}

void frmBirds_Main::connectHandlers() {
  const auto& ui = controls();
  connect(&tmrGame, &QTimer::timeout, this, &frmBirds_Main::tmrGame_Timer);
  connect(picScreen, &PictureBox::MouseDown, this, &frmBirds_Main::picScreen_MouseDown);
  // Commands run on a click only: the program's own changes of the pressed state emit toggled,
  // never triggered.
  connect(ui.Toolbar, &QToolBar::actionTriggered, this, &frmBirds_Main::Toolbar_ButtonClick);
  connect(ui.mnuGo, &QAction::triggered, this, &frmBirds_Main::mnuGo_Click);
  connect(ui.mnuPause, &QAction::triggered, this, &frmBirds_Main::mnuPause_Click);
  connect(ui.mnuStop, &QAction::triggered, this, &frmBirds_Main::mnuStop_Click);
  connect(ui.mnuHiScores, &QAction::triggered, this, &frmBirds_Main::mnuHiScores_Click);
  connect(ui.mnuExit, &QAction::triggered, this, &frmBirds_Main::mnuExit_Click);
  connect(ui.mnuIncreseSpeed, &QAction::triggered, this, &frmBirds_Main::mnuIncreseSpeed_Click);
  connect(ui.mnuDecreaseSpeed, &QAction::triggered, this, &frmBirds_Main::mnuDecreaseSpeed_Click);
  connect(ui.mnuSound, &QAction::triggered, this, &frmBirds_Main::mnuSound_Click);
  connect(ui.mnuAbout, &QAction::triggered, this, &frmBirds_Main::mnuAbout_Click);
}

frmBirds_Main::~frmBirds_Main() {
  Form_Terminate();
}

bool frmBirds_Main::Form_Load(std::optional<uint32_t> seed) {
  if (!LoadWindow()) return false;
  LoadGame(seed);
  return true;
}

bool frmBirds_Main::LoadWindow() {
  // A fresh game holds nothing yet: it is made first, so that a start-up that ends here leaves one
  // that shows nothing was loaded.
  mGame = std::make_unique<modGame>(*this);
  // The sound device belongs to the process, not to a window: no native handle is needed (asking
  // for one would force a native window).
  if (!InitDSound(0)) return false;
  mSoundStarted = true;

  // A missing or damaged background is reported and the game goes on on a plain field of the
  // size it is laid out for.
  const std::string background = toolkit::ProgramPath(modGame::kBackgroundFile);
  if (!picScreen->loadPicture(background)) {
    QImage plain(kFieldWidth, kFieldHeight, QImage::Format_RGB32);
    plain.fill(Qt::black);
    picScreen->setPicture(plain);
    toolkit::MsgBox(QStringLiteral("The background picture \"%1\" is missing or damaged.\n"
                                   "The game goes on with a plain play field.")
                        .arg(QString::fromStdString(background)),
                    toolkit::vbExclamation);
  }

  SetOuterSizeTwips(picScreen->width() * TwipsPerPixelX() + kExtraWidthTwips,
                    picScreen->height() * TwipsPerPixelY() + kExtraHeightTwips);

  mGame->timerInterval = modGame::kStartInterval;
  tmrGame.setInterval(mGame->timerInterval);
  return true;
}

void frmBirds_Main::LoadGame(std::optional<uint32_t> seed) {
  mGame->InitGame(seed);
  // After the game's pictures, so that their failures and a damaged score file are reported in
  // the order start-up meets them.
  HiScoresForm().LoadScores();
}

void frmBirds_Main::Form_Terminate() {
  if (mTerminated) return;
  mTerminated = true;
  tmrGame.stop();
  // Only a sound table that was made is released.
  if (mSoundStarted) ReleaseAllSounds();
  // The game's objects go while the drawing layer and the field they draw on still exist.
  mGame.reset();
}

void frmBirds_Main::tmrGame_Timer() {
  // A tick that arrives while one runs (from a window opened inside it) is dropped, not queued.
  if (mTickBusy) return;
  mTickBusy = true;
  mGame->GameTick();
  mTickBusy = false;
}

void frmBirds_Main::picScreen_MouseDown(Qt::MouseButton /*button*/, Qt::KeyboardModifiers /*shift*/,
                                        float X, float Y) {
  // Halves go to the even neighbour, as every position of the game does; any button shoots.
  const auto y = static_cast<int16_t>(std::nearbyint(Y));
  const auto x = static_cast<int16_t>(std::nearbyint(X));
  mGame->Shoot(x, y);
}

void frmBirds_Main::Toolbar_ButtonClick(QAction* button) {
  if (button == nullptr) return;
  const QString tag = button->data().toString();
  if (tag == QLatin1String(kPlayButton.tag))
    mGame->GoGame();
  else if (tag == QLatin1String(kPauseButton.tag))
    mGame->PauseGame();
  else if (tag == QLatin1String(kStopButton.tag))
    mGame->StopGame();
  else if (tag == QLatin1String(kSoundButton.tag))
    mGame->ToggleSound();
  else if (tag == QLatin1String(kExitButton.tag))
    mnuExit_Click();
  else if (tag == QLatin1String(kAboutButton.tag))
    mnuAbout_Click();
  else if (tag == QLatin1String(kPlusButton.tag))
    mGame->SpeedUp();
  else if (tag == QLatin1String(kMinusButton.tag))
    mGame->SlowDown();
}

void frmBirds_Main::mnuGo_Click() {
  mGame->GoGame();
}

void frmBirds_Main::mnuPause_Click() {
  mGame->PauseGame();
}

void frmBirds_Main::mnuStop_Click() {
  mGame->StopGame();
}

// The command windows are opened outside a tick, so ticks go on behind them; the game they
// paused stays paused until Go.
void frmBirds_Main::mnuHiScores_Click() {
  mGame->PauseGame();
  HiScoresForm().exec();
}

void frmBirds_Main::mnuExit_Click() {
  mnuPause_Click();
  ExitForm().exec();
}

void frmBirds_Main::mnuIncreseSpeed_Click() {
  mGame->SpeedUp();
}

void frmBirds_Main::mnuDecreaseSpeed_Click() {
  mGame->SlowDown();
}

void frmBirds_Main::mnuSound_Click() {
  mGame->ToggleSound();
}

void frmBirds_Main::mnuAbout_Click() {
  mGame->PauseGame();
  InfoForm().exec();
}

void frmBirds_Main::SetGaugeRanges(int fastest, int slowest, int mostBirds, int mostBullets) {
  frmBirds_MainLayout::SetGaugeRanges(fastest, slowest, mostBirds, mostBullets);
}

void frmBirds_Main::ShowGauges(int speed, int birds, int bullets) {
  frmBirds_MainLayout::ShowGauges(speed, birds, bullets);
}

void frmBirds_Main::ShowScore(const QString& text) {
  frmBirds_MainLayout::ShowScore(text);
}

void frmBirds_Main::PressToolbarButton(StatusButton button, bool pressed) {
  const ToolbarButton& shown = button == StatusButton::Play    ? kPlayButton
                               : button == StatusButton::Pause ? kPauseButton
                               : button == StatusButton::Stop  ? kStopButton
                                                               : kSoundButton;
  frmBirds_MainLayout::PressToolbarButton(shown.number, pressed);
}

void frmBirds_Main::SetFieldPointer(int code) {
  frmBirds_MainLayout::SetFieldPointer(code);
}

void frmBirds_Main::SetMouseIcon(const QCursor& picture) {
  frmBirds_MainLayout::SetMouseIcon(picture);
}

void frmBirds_Main::PaintBufferLandscape() {
  frmBirds_MainLayout::PaintBufferLandscape();
}

void frmBirds_Main::ShowGameOver(std::function<int32_t()> scoreReader) {
  frmGameOver& gameOver = GameOverForm();
  gameOver.SetScoreReader(std::move(scoreReader));
  gameOver.exec();
}

void frmBirds_Main::OfferScore(int32_t finalScore) {
  ::OfferScore(finalScore);
}

double frmBirds_Main::FieldPixelRatio() const {
  return picScreen->devicePixelRatioF();
}

void frmBirds_Main::closeEvent(QCloseEvent* event) {
  bool cancel = false;
  Form_QueryUnload(cancel);
  event->setAccepted(!cancel);
}

// The window never closes on request: the request runs Exit, and the program ends only from the
// exit window's "Yes!", which leaves the event loop without coming back here.
void frmBirds_Main::Form_QueryUnload(bool& Cancel) {
  mnuExit_Click();
  Cancel = true;
}

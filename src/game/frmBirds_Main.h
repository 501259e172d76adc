// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's main window: its layout (ui/frmBirds_MainLayout.h) with the event handlers that run
// start-up and end, the game timer, shooting and the commands, and the window the game shows
// itself through (GameWindow). The window owns the game: made at start-up, ended at the end.

#include <cstdint>
#include <memory>
#include <optional>

#include "game/GameWindow.h"
#include "ui/frmBirds_MainLayout.h"

class modGame;

class frmBirds_Main : public frmBirds_MainLayout, public GameWindow {
  Q_OBJECT
 public:
  explicit frmBirds_Main(QWidget* parent = nullptr);
  ~frmBirds_Main() override;  // runs Form_Terminate

  // Runs start-up; returns false when the program must end at once (no sound device). A seed
  // makes the game's random draws repeatable; without one they are seeded from the clock.
  bool Form_Load(std::optional<uint32_t> seed = std::nullopt);
  // Form_Load in two steps, so that the window can be mapped between them: LoadWindow makes what
  // fixes the window (sound device, background, size, timer) and gives false as Form_Load does;
  // LoadGame runs InitGame (the seed, the game screen with its density, the gauges' ranges, the
  // pictures and sounds of the play), then loads the score table. The window paints itself only
  // once the event loop runs, so LoadGame must come before it, and before the timer starts.
  bool LoadWindow();
  void LoadGame(std::optional<uint32_t> seed = std::nullopt);
  void Form_Terminate();

  // The game this window shows, made by LoadWindow and ended by Form_Terminate. The event
  // handlers below forward to it, so they run only in between: the window is shown after
  // LoadWindow and ends with Form_Terminate.
  modGame& game() { return *mGame; }

  // What the game shows through the window.
  void SetGaugeRanges(int fastest, int slowest, int mostBirds, int mostBullets) override;
  void ShowGauges(int speed, int birds, int bullets) override;
  void ShowScore(const QString& text) override;
  void PressToolbarButton(StatusButton button, bool pressed) override;
  using frmBirds_MainLayout::PressToolbarButton;
  void SetFieldPointer(int code) override;
  void SetMouseIcon(const QCursor& picture) override;
  void PaintBufferLandscape() override;
  void ShowGameOver(std::function<int32_t()> scoreReader) override;
  void OfferScore(int32_t finalScore) override;
  PictureBox& FieldScreen() override { return *picScreen; }
  PictureBox& FieldBuffer() override { return *PicBuffer; }
  double FieldPixelRatio() const override;
  QTimer& GameTimer() override { return tmrGame; }

 public slots:
  void tmrGame_Timer();
  void picScreen_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, float X, float Y);
  void Toolbar_ButtonClick(QAction* button);
  void mnuGo_Click();
  void mnuPause_Click();
  void mnuStop_Click();
  void mnuHiScores_Click();
  void mnuExit_Click();
  void mnuIncreseSpeed_Click();
  void mnuDecreaseSpeed_Click();
  void mnuSound_Click();
  void mnuAbout_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // A request to close the window: sets Cancel when the window is to stay.
  void Form_QueryUnload(bool& Cancel);
  void connectHandlers();

  std::unique_ptr<modGame> mGame;
  bool mTickBusy = false;  // tickBusy of the timer handler
  bool mTerminated = false;
  bool mSoundStarted = false;  // the sound table exists and must be released at the end
};

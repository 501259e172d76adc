// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the game's rules show through the window they play in: the gauges and the score, the
// pressed toolbar button, the field's pointer, the windows a finished game opens, and the play
// field with its back buffer and the timer that drives the ticks. The main window implements it;
// tests give the game a window of their own that records what was shown.

#include <cstdint>
#include <functional>

class PictureBox;
class QCursor;
class QString;
class QTimer;

class GameWindow {
 public:
  // Pointer codes of the play field.
  static constexpr int kNoDropPointer = 12;
  static constexpr int kCustomPointer = 99;

  virtual ~GameWindow() = default;

  virtual void SetGaugeRanges(int fastest, int slowest, int mostBirds, int mostBullets) = 0;
  virtual void ShowGauges(int speed, int birds, int bullets) = 0;
  virtual void ShowScore(const QString& text) = 0;
  // The toolbar buttons whose pressed state shows the game's state and its sound switch.
  enum class StatusButton { Play, Pause, Stop, Sound };
  // Sets a button's pressed state without running its command.
  virtual void PressToolbarButton(StatusButton button, bool pressed) = 0;
  // kCustomPointer shows the custom pointer picture over the play field; any other code the
  // no-drop pointer.
  virtual void SetFieldPointer(int code) = 0;
  // The custom pointer picture of the play field.
  virtual void SetMouseIcon(const QCursor& picture) = 0;
  // Gives the back buffer its designed first picture, the grey landscape.
  virtual void PaintBufferLandscape() = 0;

  // The game-over window, modal: returns once it has closed. It reads the score through
  // scoreReader when the player closes it.
  virtual void ShowGameOver(std::function<int32_t()> scoreReader) = 0;
  // Offers a stopped game's score to the high-score table and shows the table.
  virtual void OfferScore(int32_t finalScore) = 0;

  // The play field (picScreen) and its hidden back buffer (PicBuffer) as the drawing layer sees
  // them, the field's device pixel ratio, and the game timer (tmrGame).
  virtual PictureBox& FieldScreen() = 0;
  virtual PictureBox& FieldBuffer() = 0;
  virtual double FieldPixelRatio() const = 0;
  virtual QTimer& GameTimer() = 0;

 protected:
  GameWindow() = default;
  GameWindow(const GameWindow&) = default;
  GameWindow& operator=(const GameWindow&) = default;
};

#pragma once
// The game's main window: menus, toolbar, gauges, the play field with its hidden back buffer, the
// status bar and the game timer. The layout is built in ui/frmBirds_Main.cpp; the event handlers
// live in game/frmBirds_Main_events.cpp.

#include <QCursor>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class PictureBox;

class frmBirds_Main : public QMainWindow {
  Q_OBJECT
public:
  explicit frmBirds_Main(QWidget* parent = nullptr);
  ~frmBirds_Main() override;  // Form_Terminate

  // --- Controls (ui/frmBirds_Main.cpp) ---
  QToolBar* Toolbar = nullptr;
  // Toolbar positions 1 to 14 at indexes 0 to 13, the gaps included (blank, disabled, no tag).
  std::array<QAction*, 14> Buttons{};
  QActionGroup* playGroup = nullptr;  // buttons 1 to 3: pressing one releases the other two
  QLabel* lblSpeed = nullptr;
  QProgressBar* pbSpeed = nullptr;
  QLabel* lblBirds = nullptr;
  QProgressBar* pbBirds = nullptr;
  QLabel* lblBullets = nullptr;
  QProgressBar* pbBullets = nullptr;
  PictureBox* picScreen = nullptr;
  PictureBox* PicBuffer = nullptr;
  QLabel* StatusPanel1 = nullptr;  // "Score:"
  QLabel* StatusPanel2 = nullptr;  // the score
  QTimer tmrGame;

  QMenu* mnuGame = nullptr;
  QAction* mnuGo = nullptr;
  QAction* mnuPause = nullptr;
  QAction* mnuStop = nullptr;
  QAction* mnuHiScores = nullptr;
  QAction* mnuExit = nullptr;
  QMenu* mnuOptions = nullptr;
  QAction* mnuIncreseSpeed = nullptr;
  QAction* mnuDecreaseSpeed = nullptr;
  QAction* mnuSound = nullptr;
  QMenu* mnuHelp = nullptr;
  QAction* mnuAbout = nullptr;

  // Pointer codes of the play field.
  static constexpr int kNoDropPointer = 12;
  static constexpr int kCustomPointer = 99;

  // --- What the game shows through the window ---
  void SetGaugeRanges(int fastest, int slowest, int mostBirds, int mostBullets);
  void ShowGauges(int speed, int birds, int bullets);
  void ShowScore(const QString& text);
  // Sets a toolbar button's pressed state by position 1 to 14, without running its command.
  void PressToolbarButton(int number, bool pressed);
  // kCustomPointer shows the custom pointer picture over the play field; any other code the
  // no-drop pointer.
  void SetFieldPointer(int code);
  // The custom pointer picture of picScreen.
  void SetMouseIcon(const QCursor& picture);

  // A toolbar button's tag, by position 1 to 14 ("" for a gap).
  QString ButtonTag(int number) const;
  bool ButtonPressed(int number) const;
  // The window's client size in twips and the display's twips per pixel.
  double TwipsPerPixelX() const;
  double TwipsPerPixelY() const;
  // Sizes the window so that its outer size (frame, caption and menu included) is the given one.
  void SetOuterSizeTwips(double widthTwips, double heightTwips);
  // Gives the back buffer its designed first picture, the grey landscape.
  void PaintBufferLandscape();

  // --- Event handlers (game/frmBirds_Main_events.cpp) ---
  // Runs start-up; returns false when the program must end at once (no sound device). A seed
  // makes the game's random draws repeatable; without one they are seeded from the clock.
  bool Form_Load(std::optional<uint32_t> seed = std::nullopt);
  void Form_Terminate();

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
  void closeEvent(QCloseEvent* event) override;  // Form_QueryUnload

private:
  void buildLayout();
  void connectHandlers();
  bool mTickBusy = false;  // tickBusy of the timer handler
  bool mTerminated = false;
  bool mSoundStarted = false;  // the sound table exists and must be released at the end
  QCursor mMouseIcon{Qt::CrossCursor};
};

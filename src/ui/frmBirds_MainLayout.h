// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layout of the game's main window: menus, toolbar, gauges, the play field with its hidden
// back buffer, the status bar and the game timer. The window with its event handlers,
// frmBirds_Main, is built on it in game/ and shows the game through the methods here.

#include <QCursor>
#include <QIcon>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <cstddef>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;
class PictureBox;

// A button of the toolbar: its number, counted from 1 with the gaps included, and the tag that
// the click handler compares.
struct ToolbarButton {
  int number;
  const char* tag;
};
// The toolbar's positions, the gaps (blank, disabled, no tag) included.
inline constexpr std::size_t kToolbarPositions = 14;

// The controls by their designed names, as the layout builds them.
struct frmBirds_MainControls {
  QToolBar* Toolbar = nullptr;
  // Toolbar positions 1 to 14 at indexes 0 to 13.
  std::array<QAction*, kToolbarPositions> Buttons{};
  QActionGroup* playGroup = nullptr;  // buttons 1 to 3: pressing one releases the other two
  // The Sound button on the toolbar: a plain push button, whose pressed look the program sets.
  QToolButton* SoundButton = nullptr;
  QLabel* lblSpeed = nullptr;
  QProgressBar* pbSpeed = nullptr;
  QLabel* lblBirds = nullptr;
  QProgressBar* pbBirds = nullptr;
  QLabel* lblBullets = nullptr;
  QProgressBar* pbBullets = nullptr;
  QLabel* StatusPanel1 = nullptr;  // "Score:"
  QLabel* StatusPanel2 = nullptr;  // the score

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

  // The toolbar's glyphs, one per position: 16 x 16, the mask colour see-through.
  std::array<QIcon, kToolbarPositions> ImageList{};
};

class frmBirds_MainLayout : public QMainWindow, private frmBirds_MainControls {
  Q_OBJECT
 public:
  // The play field as the game is laid out for, inside its border.
  static constexpr int kFieldWidth = 600;
  static constexpr int kFieldHeight = 400;
  // Pointer codes of the play field.
  static constexpr int kNoDropPointer = 12;
  static constexpr int kCustomPointer = 99;
  // The toolbar's buttons that have a tag; the others are gaps.
  static constexpr ToolbarButton kPlayButton{1, "Play"};
  static constexpr ToolbarButton kPauseButton{2, "Pause"};
  static constexpr ToolbarButton kStopButton{3, "Stop"};
  static constexpr ToolbarButton kMinusButton{6, "Minus"};
  static constexpr ToolbarButton kPlusButton{7, "Plus"};
  static constexpr ToolbarButton kSoundButton{10, "Sound"};
  static constexpr ToolbarButton kAboutButton{13, "About"};
  static constexpr ToolbarButton kExitButton{14, "Exit"};
  // The game timer keeps to its interval as closely as the system allows.
  static constexpr Qt::TimerType kTimerType = Qt::PreciseTimer;

  explicit frmBirds_MainLayout(QWidget* parent = nullptr);

  // What the game is given by name.
  PictureBox* picScreen = nullptr;
  PictureBox* PicBuffer = nullptr;
  QTimer tmrGame;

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
  // Gives the back buffer its designed first picture, the grey landscape.
  void PaintBufferLandscape();

  // A toolbar button's tag, by position 1 to 14 ("" for a gap).
  QString ButtonTag(int number) const;
  bool ButtonPressed(int number) const;
  // The display's twips per pixel.
  double TwipsPerPixelX() const;
  double TwipsPerPixelY() const;
  // Sizes the window so that its outer size (frame, caption and menu included) is the given one.
  void SetOuterSizeTwips(double widthTwips, double heightTwips);

  // Every control, for reading and for wiring handlers to their events; what the game changes
  // goes through the methods above.
  const frmBirds_MainControls& controls() const { return *this; }

 private:
  void buildWindow();
  void buildMenus();
  void buildToolbar();
  void buildGauges(QWidget* clientArea);
  void buildField(QWidget* clientArea);
  void keepGaugesOffTheField();
  void buildStatusBar();
  void buildTimer();
  void sizeAsDesigned();

  QCursor mMouseIcon{Qt::CrossCursor};
};

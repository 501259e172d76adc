// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmBirds_MainLayout.h"

#include <QActionGroup>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "art/WindowArt.h"
#include "platform/PictureBox.h"
#include "ui/Forms.h"
#include "ui/WindowLayout.h"

namespace {

// The window's client area as designed, toolbar included, in twips.
constexpr double kClientWidthTwips = 7272;
constexpr double kClientHeightTwips = 5928;
// The designed tops count from the top of the client area, toolbar included; Qt puts the toolbar
// above the central widget, so the central widget's children sit this much higher.
constexpr double kToolbarHeightTwips = 336;
constexpr double kFieldTopTwips = 720;
// The status bar's first panel, wide enough for its caption.
constexpr double kScorePanelWidthTwips = 1440;
// Guess of the window manager's frame before the window is shown: a thin border and a caption.
constexpr int kFrameGuess = 2;
// The timer's interval as designed, until start-up sets the game's speed.
constexpr int kDesignedIntervalMs = 1;
constexpr int kGlyphSize = 16;

struct ButtonDesign {
  ToolbarButton button;
  const char* toolTip;
  bool checkable;  // a click presses it (Play, Pause, Stop)
};

// The buttons that have a tag, in the toolbar's order.
constexpr std::array<ButtonDesign, 8> kButtons{{
    {frmBirds_MainLayout::kPlayButton, "Play", true},
    {frmBirds_MainLayout::kPauseButton, "Pause", true},
    {frmBirds_MainLayout::kStopButton, "Stop", true},
    {frmBirds_MainLayout::kMinusButton, "Decrease Speed", false},
    {frmBirds_MainLayout::kPlusButton, "Increase Speed", false},
    {frmBirds_MainLayout::kSoundButton, "Sound On/Off", false},
    {frmBirds_MainLayout::kAboutButton, "Info", false},
    {frmBirds_MainLayout::kExitButton, "Exit", false},
}};

constexpr std::size_t IndexOf(ToolbarButton button) {
  return static_cast<std::size_t>(button.number - 1);
}
// A plain push button whose pressed state only the program sets, to show the sound switch.
constexpr std::size_t kSoundButtonIndex = IndexOf(frmBirds_MainLayout::kSoundButton);

// One glyph of the image list, the mask colour see-through; a position without a glyph gets a
// blank one, so that every button keeps the same size.
QIcon MaskedGlyph(int number) {
  QImage glyph = art::ToolbarGlyph(number);
  if (glyph.isNull()) {
    glyph = QImage(kGlyphSize, kGlyphSize, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    return QIcon(QPixmap::fromImage(glyph));
  }
  glyph = glyph.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < glyph.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(glyph.scanLine(y));
    for (int x = 0; x < glyph.width(); ++x)
      if ((line[x] | 0xFF000000u) == art::kMaskColour) line[x] = 0;
  }
  return QIcon(QPixmap::fromImage(glyph));
}

QAction* MakeMenuItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* item = menu->addAction(caption);
  item->setObjectName(QString::fromLatin1(name));
  return item;
}

QMenu* MakeMenu(QMenuBar* bar, const char* name, const QString& caption) {
  QMenu* menu = bar->addMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

QProgressBar* MakeGauge(QWidget* parent, const char* name) {
  auto* gauge = new QProgressBar(parent);
  gauge->setObjectName(QString::fromLatin1(name));
  gauge->setOrientation(Qt::Horizontal);
  gauge->setRange(0, 100);
  gauge->setValue(0);
  gauge->setTextVisible(false);
  return gauge;
}

QLabel* MakeGaugeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(layout::SansFont(7.8, true));
  return label;
}

QLabel* MakeStatusPanel(const char* name, const QString& text) {
  auto* panel = new QLabel(text);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFont(layout::SansFont(12, true));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return panel;
}

// Places a control of the client area at its designed twips, counted from the window's client
// area with the toolbar included.
void PlaceAsDesigned(QWidget* control, double left, double top, double width, double height) {
  control->setGeometry(
      layout::TwipsRect(control->window(), left, top - kToolbarHeightTwips, width, height));
}

}  // namespace

frmBirds_MainLayout::frmBirds_MainLayout(QWidget* parent) : QMainWindow(parent) {
  buildWindow();
  buildMenus();
  buildToolbar();
  auto* clientArea = new QWidget(this);
  clientArea->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(clientArea);
  buildGauges(clientArea);
  buildField(clientArea);
  keepGaugesOffTheField();
  buildStatusBar();
  buildTimer();
  sizeAsDesigned();
  // Taken last, so that an icon drawn aside since start-up (DrawGameIconAside) has had the whole
  // layout's time to be ready.
  setWindowIcon(layout::GameIcon());
  SetMainForm(this);
}

void frmBirds_MainLayout::buildWindow() {
  setObjectName(QStringLiteral("frmBirds_Main"));
  setWindowTitle(QStringLiteral("The Quelpy Bird Game"));
  setWindowFlags(Qt::Window | layout::kTitleBarHints);
  // The window's face is the colour of the system's buttons and bars.
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  // No pop-up menu for hiding the toolbar: the layout is fixed.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void frmBirds_MainLayout::buildMenus() {
  mnuGame = MakeMenu(menuBar(), "mnuGame", QStringLiteral("&Game"));
  mnuGo = MakeMenuItem(mnuGame, "mnuGo", QStringLiteral("&Go!"));
  mnuPause = MakeMenuItem(mnuGame, "mnuPause", QStringLiteral("&Pause"));
  mnuStop = MakeMenuItem(mnuGame, "mnuStop", QStringLiteral("&Stop!"));
  mnuGame->addSeparator()->setObjectName(QStringLiteral("seperator"));
  mnuHiScores = MakeMenuItem(mnuGame, "mnuHiScores", QStringLiteral("&High Scores"));
  mnuGame->addSeparator()->setObjectName(QStringLiteral("seperator2"));
  mnuExit = MakeMenuItem(mnuGame, "mnuExit", QStringLiteral("&Exit"));

  mnuOptions = MakeMenu(menuBar(), "mnuOptions", QStringLiteral("&Options"));
  mnuIncreseSpeed = MakeMenuItem(mnuOptions, "mnuIncreseSpeed", QStringLiteral("&Increase Speed"));
  mnuDecreaseSpeed =
      MakeMenuItem(mnuOptions, "mnuDecreaseSpeed", QStringLiteral("&Decrease Speed"));
  mnuSound = MakeMenuItem(mnuOptions, "mnuSound", QStringLiteral("&Toggle Sound"));

  mnuHelp = MakeMenu(menuBar(), "mnuHelp", QStringLiteral("&Help"));
  mnuAbout = MakeMenuItem(mnuHelp, "mnuAbout", QStringLiteral("&Info"));
}

// Fourteen positions, the gaps being blank disabled buttons so that the numbering counts them.
void frmBirds_MainLayout::buildToolbar() {
  for (size_t i = 0; i < ImageList.size(); ++i) ImageList[i] = MaskedGlyph(static_cast<int>(i) + 1);

  Toolbar = new QToolBar(this);
  Toolbar->setObjectName(QStringLiteral("Toolbar"));
  Toolbar->setMovable(false);
  Toolbar->setFloatable(false);
  Toolbar->setIconSize(QSize(kGlyphSize, kGlyphSize));
  Toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  Toolbar->toggleViewAction()->setVisible(false);
  addToolBar(Qt::TopToolBarArea, Toolbar);
  playGroup = new QActionGroup(this);
  playGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (size_t i = 0; i < Buttons.size(); ++i) {
    QAction* button = Toolbar->addAction(ImageList[i], QString());
    button->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    button->setEnabled(false);
    Buttons[i] = button;
  }
  for (const ButtonDesign& design : kButtons) {
    QAction* button = Buttons[IndexOf(design.button)];
    button->setEnabled(true);
    button->setData(QString::fromLatin1(design.button.tag));
    button->setToolTip(QString::fromLatin1(design.toolTip));
    button->setCheckable(design.checkable);
    // Play, Pause and Stop are one group.
    if (design.checkable) playGroup->addAction(button);
  }
  Buttons[IndexOf(kStopButton)]->setChecked(true);  // no game at the start
  // A click on it runs its command and leaves its look alone: the button, not its command, holds
  // the pressed state, and a tool button whose command cannot be checked only runs the command.
  SoundButton = qobject_cast<QToolButton*>(Toolbar->widgetForAction(Buttons[kSoundButtonIndex]));
  SoundButton->setObjectName(QStringLiteral("SoundButton"));
  SoundButton->setCheckable(true);
}

// The row of gauges with their captions, on the window's face.
void frmBirds_MainLayout::buildGauges(QWidget* clientArea) {
  lblSpeed = MakeGaugeLabel(clientArea, "lblSpeed", QStringLiteral("Speed:"));
  PlaceAsDesigned(lblSpeed, 0, 480, 612, 252);
  pbSpeed = MakeGauge(clientArea, "pbSpeed");
  PlaceAsDesigned(pbSpeed, 600, 480, 1452, 228);
  lblBirds = MakeGaugeLabel(clientArea, "lblBirds", QStringLiteral("Birds:"));
  PlaceAsDesigned(lblBirds, 2160, 480, 492, 252);
  pbBirds = MakeGauge(clientArea, "pbBirds");
  PlaceAsDesigned(pbBirds, 2640, 480, 2172, 252);
  lblBullets = MakeGaugeLabel(clientArea, "lblBullets", QStringLiteral("Bullets:"));
  PlaceAsDesigned(lblBullets, 4920, 480, 612, 252);
  pbBullets = MakeGauge(clientArea, "pbBullets");
  PlaceAsDesigned(pbBullets, 5520, 480, 1752, 252);
  for (QLabel* label : {lblSpeed, lblBirds, lblBullets}) layout::FitCaption(label);
}

void frmBirds_MainLayout::buildField(QWidget* clientArea) {
  // The field sizes itself to its picture; a blank one of the designed size gives it its size
  // from the start, so that it is right before anything reads it, even if the background never
  // loads.
  const QPoint fieldTopLeft(layout::TwipsToPixelsX(this, 0),
                            layout::TwipsToPixelsY(this, kFieldTopTwips - kToolbarHeightTwips));
  picScreen = new PictureBox(clientArea);
  picScreen->setObjectName(QStringLiteral("picScreen"));
  picScreen->move(fieldTopLeft);
  picScreen->setBlankPicture(kFieldWidth, kFieldHeight,
                             palette().color(QPalette::Button).rgb() & 0xFFFFFF);
  // The back buffer starts as a blank surface as large as the field; its landscape is painted only
  // where the background will not cover it (PaintBufferLandscape).
  PicBuffer = new PictureBox(clientArea);
  PicBuffer->setObjectName(QStringLiteral("PicBuffer"));
  PicBuffer->move(fieldTopLeft);
  PicBuffer->setBlankPicture(kFieldWidth, kFieldHeight, 0);
  PicBuffer->hide();
}

// The designed row of gauges reaches a few twips into the field; at some densities that is a
// whole pixel, which the field must not lose.
void frmBirds_MainLayout::keepGaugesOffTheField() {
  const int fieldTop = picScreen->y();
  for (QWidget* control : std::initializer_list<QWidget*>{lblSpeed, pbSpeed, lblBirds, pbBirds,
                                                          lblBullets, pbBullets}) {
    QRect frame = control->geometry();
    if (frame.bottom() >= fieldTop) frame.setBottom(fieldTop - 1);
    control->setGeometry(frame);
  }
}

// Two text panels that status tips never hide.
void frmBirds_MainLayout::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(false);
  StatusPanel1 = MakeStatusPanel("StatusPanel1", QStringLiteral("Score:"));
  StatusPanel1->setMinimumWidth(layout::TwipsToPixelsX(this, kScorePanelWidthTwips));
  StatusPanel2 = MakeStatusPanel("StatusPanel2", QStringLiteral("0"));
  bar->addPermanentWidget(StatusPanel1, 0);
  bar->addPermanentWidget(StatusPanel2, 1);
}

void frmBirds_MainLayout::buildTimer() {
  tmrGame.setObjectName(QStringLiteral("tmrGame"));
  tmrGame.setTimerType(kTimerType);
  tmrGame.setInterval(kDesignedIntervalMs);
}

// Until start-up sizes it around the field, the window has its designed client area (plus the
// menu bar, which Qt counts inside the window) or whatever more the controls need.
void frmBirds_MainLayout::sizeAsDesigned() {
  QSize inner = layout::TwipsSize(this, kClientWidthTwips, kClientHeightTwips);
  inner.rheight() += menuBar()->sizeHint().height();
  SetOuterSizeTwips(0, 0);
  setFixedSize(inner.expandedTo(size()));
}

void frmBirds_MainLayout::PaintBufferLandscape() {
  PicBuffer->setPicture(art::GreyLandscape());
}

QString frmBirds_MainLayout::ButtonTag(int number) const {
  if (number < 1 || number > static_cast<int>(Buttons.size())) return QString();
  return Buttons[static_cast<size_t>(number - 1)]->data().toString();
}

void frmBirds_MainLayout::SetGaugeRanges(int fastest, int slowest, int mostBirds, int mostBullets) {
  pbSpeed->setMinimum(fastest);
  pbSpeed->setMaximum(slowest);
  pbBirds->setMaximum(mostBirds);
  pbBullets->setMaximum(mostBullets);
}

void frmBirds_MainLayout::ShowGauges(int speed, int birds, int bullets) {
  pbSpeed->setValue(speed);
  pbBirds->setValue(birds);
  pbBullets->setValue(bullets);
}

void frmBirds_MainLayout::ShowScore(const QString& text) {
  // Once shown, the panel keeps the size the window gave it: a new text then repaints the panel
  // alone, instead of asking the status bar to lay out and repaint itself whole at every score.
  if (StatusPanel2->isVisible() && StatusPanel2->minimumSize() != StatusPanel2->maximumSize())
    StatusPanel2->setFixedSize(StatusPanel2->size());
  StatusPanel2->setText(text);
}

void frmBirds_MainLayout::SetFieldPointer(int code) {
  if (code == kCustomPointer)
    picScreen->setCursor(mMouseIcon);
  else
    picScreen->setCursor(Qt::ForbiddenCursor);
}

void frmBirds_MainLayout::SetMouseIcon(const QCursor& picture) {
  mMouseIcon = picture;
}

void frmBirds_MainLayout::PressToolbarButton(int number, bool pressed) {
  if (number < 1 || number > static_cast<int>(Buttons.size())) return;
  const auto index = static_cast<size_t>(number - 1);
  if (index == kSoundButtonIndex) {
    // Should the toolbar have made the button again from its command, it is made pressable again.
    SoundButton->setCheckable(true);
    SoundButton->setChecked(pressed);
    return;
  }
  Buttons[index]->setChecked(pressed);
}

bool frmBirds_MainLayout::ButtonPressed(int number) const {
  if (number < 1 || number > static_cast<int>(Buttons.size())) return false;
  const auto index = static_cast<size_t>(number - 1);
  if (index == kSoundButtonIndex) return SoundButton->isChecked();
  return Buttons[index]->isChecked();
}

double frmBirds_MainLayout::TwipsPerPixelX() const {
  return units::TwipsPerPixel(logicalDpiX());
}
double frmBirds_MainLayout::TwipsPerPixelY() const {
  return units::TwipsPerPixel(logicalDpiY());
}

void frmBirds_MainLayout::SetOuterSizeTwips(double widthTwips, double heightTwips) {
  // The central widget holds the gauges and the field at fixed places; it must be large enough for
  // all of them, the field having perhaps taken the size of another picture.
  QWidget* central = centralWidget();
  QRect used(0, 0, layout::TwipsToPixelsX(this, kClientWidthTwips), 0);
  for (QObject* child : central->children())
    if (auto* control = qobject_cast<QWidget*>(child)) used |= control->geometry();
  central->setMinimumSize(used.right() + 1, used.bottom() + 1);
  QLayout* windowLayout = layout();
  windowLayout->invalidate();
  const QSize needed = windowLayout->totalMinimumSize();

  // Qt sizes the inside of the frame (menu bar included); the frame is known only once the
  // window manager has framed the window.
  QMargins frame(kFrameGuess, kFrameGuess + style()->pixelMetric(QStyle::PM_TitleBarHeight),
                 kFrameGuess, kFrameGuess);
  if (isVisible() && windowHandle()) frame = windowHandle()->frameMargins();
  const QSize outer(layout::TwipsToPixelsX(this, widthTwips),
                    layout::TwipsToPixelsY(this, heightTwips));
  const QSize inner(outer.width() - frame.left() - frame.right(),
                    outer.height() - frame.top() - frame.bottom());
  // A window too small for the whole field and the status bar grows: the player must see it all.
  setFixedSize(inner.expandedTo(needed));
}

#include "ui/frmBirds_Main.h"

#include <QActionGroup>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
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
// The play field as designed, inside its border.
constexpr int kFieldWidth = 600;
constexpr int kFieldHeight = 400;
// The status bar's first panel, wide enough for its caption.
constexpr double kScorePanelWidthTwips = 1440;
// Guess of the window manager's frame before the window is shown: a thin border and a caption.
constexpr int kFrameGuess = 2;

struct ButtonDesign {
  const char* tag;  // nullptr for a gap
  const char* toolTip;
  bool checkable;
};

// Toolbar positions 1 to 14, the gaps included.
constexpr std::array<ButtonDesign, 14> kButtons{{
    {"Play", "Play", true},
    {"Pause", "Pause", true},
    {"Stop", "Stop", true},
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
    {"Minus", "Decrease Speed", false},
    {"Plus", "Increase Speed", false},
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
    {"Sound", "Sound On/Off", true},
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
    {"About", "Info", false},
    {"Exit", "Exit", false},
}};

// The image list shows its glyphs with the mask colour see-through.
QIcon MaskedGlyph(int number) {
  QImage glyph = art::ToolbarGlyph(number);
  if (glyph.isNull()) {
    glyph = QImage(16, 16, QImage::Format_ARGB32);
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

}  // namespace

frmBirds_Main::frmBirds_Main(QWidget* parent) : QMainWindow(parent) {
  buildLayout();
  connectHandlers();
  SetMainForm(this);
}

void frmBirds_Main::buildLayout() {
  setObjectName(QStringLiteral("frmBirds_Main"));
  setWindowTitle(QStringLiteral("The Quelpy Bird Game"));
  setWindowIcon(layout::GameIcon());
  // A fixed single border: a close box, no minimize or maximize button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
  // The window's face is the colour of the system's buttons and bars.
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  // No pop-up menu for hiding the toolbar: the layout is fixed.
  setContextMenuPolicy(Qt::PreventContextMenu);

  // Menus.
  mnuGame = menuBar()->addMenu(QStringLiteral("&Game"));
  mnuGame->setObjectName(QStringLiteral("mnuGame"));
  mnuGo = mnuGame->addAction(QStringLiteral("&Go!"));
  mnuGo->setObjectName(QStringLiteral("mnuGo"));
  mnuPause = mnuGame->addAction(QStringLiteral("&Pause"));
  mnuPause->setObjectName(QStringLiteral("mnuPause"));
  mnuStop = mnuGame->addAction(QStringLiteral("&Stop!"));
  mnuStop->setObjectName(QStringLiteral("mnuStop"));
  mnuGame->addSeparator()->setObjectName(QStringLiteral("seperator"));
  mnuHiScores = mnuGame->addAction(QStringLiteral("&High Scores"));
  mnuHiScores->setObjectName(QStringLiteral("mnuHiScores"));
  mnuGame->addSeparator()->setObjectName(QStringLiteral("seperator2"));
  mnuExit = mnuGame->addAction(QStringLiteral("&Exit"));
  mnuExit->setObjectName(QStringLiteral("mnuExit"));

  mnuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
  mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
  mnuIncreseSpeed = mnuOptions->addAction(QStringLiteral("&Increase Speed"));
  mnuIncreseSpeed->setObjectName(QStringLiteral("mnuIncreseSpeed"));
  mnuDecreaseSpeed = mnuOptions->addAction(QStringLiteral("&Decrease Speed"));
  mnuDecreaseSpeed->setObjectName(QStringLiteral("mnuDecreaseSpeed"));
  mnuSound = mnuOptions->addAction(QStringLiteral("&Toggle Sound"));
  mnuSound->setObjectName(QStringLiteral("mnuSound"));

  mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
  mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
  mnuAbout = mnuHelp->addAction(QStringLiteral("&Info"));
  mnuAbout->setObjectName(QStringLiteral("mnuAbout"));

  // Toolbar: fourteen positions, the gaps being blank disabled buttons so that the numbering
  // counts them.
  Toolbar = new QToolBar(this);
  Toolbar->setObjectName(QStringLiteral("Toolbar"));
  Toolbar->setMovable(false);
  Toolbar->setFloatable(false);
  Toolbar->setIconSize(QSize(16, 16));
  Toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  Toolbar->toggleViewAction()->setVisible(false);
  addToolBar(Qt::TopToolBarArea, Toolbar);
  playGroup = new QActionGroup(this);
  playGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (int i = 0; i < static_cast<int>(kButtons.size()); ++i) {
    const ButtonDesign& design = kButtons[static_cast<size_t>(i)];
    QAction* button = Toolbar->addAction(MaskedGlyph(i + 1), QString());
    button->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    if (design.tag) {
      button->setData(QString::fromLatin1(design.tag));
      button->setToolTip(QString::fromLatin1(design.toolTip));
      button->setCheckable(design.checkable);
      if (i < 3) playGroup->addAction(button);
    } else {
      button->setEnabled(false);
    }
    Buttons[static_cast<size_t>(i)] = button;
  }
  Buttons[2]->setChecked(true);  // Stop: no game at the start

  // The row of gauges and the play field, on the window's face.
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(central);
  const auto place = [this](QWidget* control, double left, double top, double width,
                            double height) {
    control->setGeometry(layout::TwipsRect(this, left, top - kToolbarHeightTwips, width, height));
  };
  lblSpeed = MakeGaugeLabel(central, "lblSpeed", QStringLiteral("Speed:"));
  place(lblSpeed, 0, 480, 612, 252);
  pbSpeed = MakeGauge(central, "pbSpeed");
  place(pbSpeed, 600, 480, 1452, 228);
  lblBirds = MakeGaugeLabel(central, "lblBirds", QStringLiteral("Birds:"));
  place(lblBirds, 2160, 480, 492, 252);
  pbBirds = MakeGauge(central, "pbBirds");
  place(pbBirds, 2640, 480, 2172, 252);
  lblBullets = MakeGaugeLabel(central, "lblBullets", QStringLiteral("Bullets:"));
  place(lblBullets, 4920, 480, 612, 252);
  pbBullets = MakeGauge(central, "pbBullets");
  place(pbBullets, 5520, 480, 1752, 252);
  for (QLabel* label : {lblSpeed, lblBirds, lblBullets}) layout::FitCaption(label);

  // The field sizes itself to its picture; a blank 600 x 400 one gives it its size from the start,
  // so that it is right before anything reads it, even if the background never loads.
  const QPoint fieldTopLeft(layout::TwipsToPixelsX(this, 0),
                            layout::TwipsToPixelsY(this, kFieldTopTwips - kToolbarHeightTwips));
  picScreen = new PictureBox(central);
  picScreen->setObjectName(QStringLiteral("picScreen"));
  picScreen->move(fieldTopLeft);
  picScreen->setBlankPicture(kFieldWidth, kFieldHeight,
                             face.color(QPalette::Button).rgb() & 0xFFFFFF);
  // The back buffer starts as a blank surface as large as the field; its landscape is painted only
  // where the background will not cover it (PaintBufferLandscape).
  PicBuffer = new PictureBox(central);
  PicBuffer->setObjectName(QStringLiteral("PicBuffer"));
  PicBuffer->move(fieldTopLeft);
  PicBuffer->setBlankPicture(kFieldWidth, kFieldHeight, 0);
  PicBuffer->hide();

  // The designed row of gauges reaches a few twips into the field; at some densities that is a
  // whole pixel, which the field must not lose.
  for (QWidget* control : std::initializer_list<QWidget*>{lblSpeed, pbSpeed, lblBirds, pbBirds,
                                                          lblBullets, pbBullets}) {
    QRect frame = control->geometry();
    if (frame.bottom() >= fieldTopLeft.y()) frame.setBottom(fieldTopLeft.y() - 1);
    control->setGeometry(frame);
  }

  // Status bar: two text panels that status tips never hide.
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(false);
  StatusPanel1 = MakeStatusPanel("StatusPanel1", QStringLiteral("Score:"));
  StatusPanel1->setMinimumWidth(layout::TwipsToPixelsX(this, kScorePanelWidthTwips));
  StatusPanel2 = MakeStatusPanel("StatusPanel2", QStringLiteral("0"));
  bar->addPermanentWidget(StatusPanel1, 0);
  bar->addPermanentWidget(StatusPanel2, 1);

  tmrGame.setObjectName(QStringLiteral("tmrGame"));
  tmrGame.setTimerType(Qt::PreciseTimer);
  tmrGame.setInterval(1);

  // Until start-up sizes it around the field, the window has its designed client area (plus the
  // menu bar, which Qt counts inside the window) or whatever more the controls need.
  QSize inner = layout::TwipsSize(this, kClientWidthTwips, kClientHeightTwips);
  inner.rheight() += menuBar()->sizeHint().height();
  SetOuterSizeTwips(0, 0);
  setFixedSize(inner.expandedTo(size()));
}

void frmBirds_Main::connectHandlers() {
  connect(&tmrGame, &QTimer::timeout, this, &frmBirds_Main::tmrGame_Timer);
  connect(picScreen, &PictureBox::MouseDown, this, &frmBirds_Main::picScreen_MouseDown);
  // Commands run on a click only: the program's own changes of the pressed state emit toggled,
  // never triggered.
  connect(Toolbar, &QToolBar::actionTriggered, this, &frmBirds_Main::Toolbar_ButtonClick);
  connect(mnuGo, &QAction::triggered, this, &frmBirds_Main::mnuGo_Click);
  connect(mnuPause, &QAction::triggered, this, &frmBirds_Main::mnuPause_Click);
  connect(mnuStop, &QAction::triggered, this, &frmBirds_Main::mnuStop_Click);
  connect(mnuHiScores, &QAction::triggered, this, &frmBirds_Main::mnuHiScores_Click);
  connect(mnuExit, &QAction::triggered, this, &frmBirds_Main::mnuExit_Click);
  connect(mnuIncreseSpeed, &QAction::triggered, this, &frmBirds_Main::mnuIncreseSpeed_Click);
  connect(mnuDecreaseSpeed, &QAction::triggered, this, &frmBirds_Main::mnuDecreaseSpeed_Click);
  connect(mnuSound, &QAction::triggered, this, &frmBirds_Main::mnuSound_Click);
  connect(mnuAbout, &QAction::triggered, this, &frmBirds_Main::mnuAbout_Click);
}

void frmBirds_Main::PaintBufferLandscape() {
  PicBuffer->setPicture(art::GreyLandscape());
}

QString frmBirds_Main::ButtonTag(int number) const {
  if (number < 1 || number > static_cast<int>(Buttons.size())) return QString();
  return Buttons[static_cast<size_t>(number - 1)]->data().toString();
}

void frmBirds_Main::SetButtonPressed(int number, bool pressed) {
  if (number < 1 || number > static_cast<int>(Buttons.size())) return;
  Buttons[static_cast<size_t>(number - 1)]->setChecked(pressed);
}

bool frmBirds_Main::ButtonPressed(int number) const {
  if (number < 1 || number > static_cast<int>(Buttons.size())) return false;
  return Buttons[static_cast<size_t>(number - 1)]->isChecked();
}

double frmBirds_Main::TwipsPerPixelX() const {
  return units::TwipsPerPixel(logicalDpiX());
}
double frmBirds_Main::TwipsPerPixelY() const {
  return units::TwipsPerPixel(logicalDpiY());
}

void frmBirds_Main::SetOuterSizeTwips(double widthTwips, double heightTwips) {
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

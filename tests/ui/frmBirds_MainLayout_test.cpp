// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's layout under the offscreen platform, with no game behind it (so that a click
// runs no command): the play field, the toolbar's fourteen positions, the menus, the gauges and
// the status bar.

#include "ui/frmBirds_MainLayout.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <map>
#include <memory>

#include "art/WindowArt.h"
#include "platform/PictureBox.h"
#include "ui/Forms.h"
#include "ui/WindowLayout.h"

namespace {

// Each test gets its own window, built in SetUp but not yet shown, and it is destroyed before the
// next test starts. Tests of geometry, visibility or clicks call showWindow first. The others read
// the window exactly as its constructor left it.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { form = std::make_unique<frmBirds_MainLayout>(); }
  void TearDown() override { form.reset(); }

  // Lays the window out as it is on the screen.
  void showWindow() {
    // The order matters: the window is shown, then the exposure is waited for with the event loop
    // running, and only then is the layout applied.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // A layout change is otherwise applied on a later event, so this forces it at once and the
    // positions read after showWindow are final.
    form->layout()->activate();
  }

  // A reference into the live window, so it must not be kept past form.reset().
  const frmBirds_MainControls& controls() const { return form->controls(); }

  // A rectangle of a control in the window's own coordinates.
  QRect inWindow(const QWidget* control) const {
    // mapTo needs the form to be an ancestor of the control. The result is comparable between
    // controls with different parents, such as the play field and the status bar, whose own pos()
    // values are not.
    return QRect(control->mapTo(form.get(), QPoint(0, 0)), control->size());
  }

  // Takes the toolbar's position counted from 1, while Buttons counts from 0: position 6 is
  // Buttons[5]. Only 1 to 14 may be passed, as nothing checks the range here. The result is null
  // if the toolbar shows the action with something other than a QToolButton.
  QToolButton* toolButton(int number) {
    return qobject_cast<QToolButton*>(
        controls().Toolbar->widgetForAction(controls().Buttons[static_cast<size_t>(number - 1)]));
  }

  std::unique_ptr<frmBirds_MainLayout> form;
};

TEST_F(MainWindowTest, WindowIsFixedWithCaptionIconAndOnlyACloseBox) {
  EXPECT_EQ(form->windowTitle(), "The Quelpy Bird Game");
  EXPECT_FALSE(form->windowIcon().isNull());
  EXPECT_EQ(MainForm(), form.get());
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the window must not be resizable";
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(form->statusBar()->isSizeGripEnabled());
  EXPECT_EQ(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
}

// Start-up has the icon drawn on a thread of its own while the window is built: the window gets
// the very icon drawn in place, and the drawing is taken once.
TEST(GameIcon, DrawnAsideIsTheIconDrawnInPlace) {
  // The icon belongs to the whole application, which other tests share, so it is kept here and put
  // back at the end. It is cleared first because DrawGameIconAside draws nothing when an icon
  // already exists, as the last expectation below shows.
  const QIcon saved = QApplication::windowIcon();
  QApplication::setWindowIcon(QIcon());
  layout::DrawGameIconAside();
  // Checked before the window is built: without a pending drawing, the later check that nothing is
  // pending would prove nothing.
  ASSERT_TRUE(layout::GameIconPending());
  {
    // The inner block ends this window before the second DrawGameIconAside. That call still finds
    // an application icon, although the test itself has only set an empty one.
    const frmBirds_MainLayout window;
    EXPECT_FALSE(layout::GameIconPending()) << "the main window took the drawing";
    const QIcon drawnInPlace = art::WindowIcon();
    // QIcon has no equality of its own, so the two icons are compared pixel by pixel at both
    // sizes.
    for (int size : {16, 32})
      EXPECT_EQ(window.windowIcon().pixmap(size, size).toImage(),
                drawnInPlace.pixmap(size, size).toImage())
          << size;
  }
  layout::DrawGameIconAside();
  EXPECT_FALSE(layout::GameIconPending()) << "nothing is drawn for an icon that exists";
  QApplication::setWindowIcon(saved);
}

TEST_F(MainWindowTest, MainFormForgetsAWindowThatHasEnded) {
  // TearDown resets the pointer again, which does nothing on one that is already empty.
  form.reset();
  EXPECT_EQ(MainForm(), nullptr);
}

TEST_F(MainWindowTest, PlayFieldIs600By400InsideATwoPixelBorderBeforeAnythingLoads) {
  // Read before the window is ever shown: start-up reads these sizes before showing it.
  EXPECT_EQ(form->picScreen->size(), QSize(604, 404));
  // The scale sizes count only the drawable area: 604 less 2 pixels on either side is 600, and 404
  // less the same is 400.
  EXPECT_EQ(form->picScreen->ScaleWidth(), 600);
  EXPECT_EQ(form->picScreen->ScaleHeight(), 400);
  EXPECT_EQ(form->picScreen->contentsRect().topLeft(), QPoint(2, 2));
  // The field must have its drawing surface before the window has been shown.
  EXPECT_NE(form->picScreen->hDC(), 0);
  // The field's designed top is 720 twips in a client area that includes the toolbar (336 twips).
  const int expectedTop =
      static_cast<int>(std::nearbyint((720.0 - 336.0) / form->TwipsPerPixelY()));
  // At 15 twips a pixel this is 384 / 15 = 25.6, so 26. The position is relative to the field's
  // parent, the area below the toolbar, which is why the toolbar's 336 twips are taken off.
  EXPECT_EQ(form->picScreen->pos(), QPoint(0, expectedTop));

  showWindow();
  EXPECT_EQ(form->picScreen->size(), QSize(604, 404)) << "the layout must not stretch the field";
  EXPECT_TRUE(form->picScreen->isVisible());
}

TEST_F(MainWindowTest, BackBufferIsHiddenAtTheFieldsPlaceWithItsOwn600By400Picture) {
  showWindow();
  EXPECT_FALSE(form->PicBuffer->isVisible());
  EXPECT_EQ(form->PicBuffer->pos(), form->picScreen->pos());
  EXPECT_EQ(form->PicBuffer->ScaleWidth(), 600);
  EXPECT_EQ(form->PicBuffer->ScaleHeight(), 400);
  EXPECT_NE(form->PicBuffer->hDC(), 0);
  // Two separate surfaces: what is drawn on the hidden buffer must not appear on the visible field
  // by itself.
  EXPECT_NE(form->PicBuffer->hDC(), form->picScreen->hDC());
}

// With 15 twips a pixel the outer size is 604 * 15 + 72 = 9132 by 404 * 15 + 1728 = 7788 twips, or
// about 609 by 519 pixels. The height beyond the field's 404 has to hold the frame, the menu bar,
// the toolbar, the gauge row and the status bar.
TEST_F(MainWindowTest, NothingCoversThePlayFieldAndTheWholeFieldIsInTheWindow) {
  // The window as start-up sizes it: the field's size in twips plus 72 by 1728.
  form->SetOuterSizeTwips(form->picScreen->width() * form->TwipsPerPixelX() + 72,
                          form->picScreen->height() * form->TwipsPerPixelY() + 1728);
  showWindow();
  const QRect field = inWindow(form->picScreen);
  EXPECT_TRUE(form->rect().contains(field)) << "the player must see the whole field";
  const QRect status = inWindow(form->statusBar());
  EXPECT_TRUE(form->rect().contains(status)) << "the status bar must be in the window";
  // QRect::bottom() is the last row inside the rectangle, so bottom() + 1 is the first free row
  // below it. Touching is allowed, overlapping is not.
  EXPECT_GE(status.top(), field.bottom() + 1) << "the status bar stays below the field";
  EXPECT_GE(field.top(), inWindow(controls().Toolbar).bottom() + 1);
  // The list's type is spelled out because the controls are pointers to different widget classes,
  // from which no common element type can be deduced.
  for (const QWidget* control : std::initializer_list<const QWidget*>{
           controls().lblSpeed, controls().pbSpeed, controls().lblBirds, controls().pbBirds,
           controls().lblBullets, controls().pbBullets, controls().Toolbar, form->menuBar()}) {
    EXPECT_FALSE(inWindow(control).intersects(field)) << control->objectName().toStdString();
    EXPECT_TRUE(form->rect().contains(inWindow(control))) << control->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, OuterSizeBecomesTheWindowSizeWhenItLeavesRoomForEverything) {
  // A generous outer size is taken as it is, less the frame; a tiny one grows to fit the controls.
  form->SetOuterSizeTwips(15000, 12000);
  const QSize large = form->size();
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  // At 15 twips a pixel this is 1000 by 800. The frame's size depends on the platform, so the
  // checks below give it a range, up to 40 pixels across and 80 down, rather than an exact figure.
  const QSize outer(static_cast<int>(std::nearbyint(15000 / form->TwipsPerPixelX())),
                    static_cast<int>(std::nearbyint(12000 / form->TwipsPerPixelY())));
  EXPECT_LE(large.width(), outer.width());
  EXPECT_LE(large.height(), outer.height());
  EXPECT_GE(large.width(), outer.width() - 40);  // no frame is that wide
  EXPECT_GE(large.height(), outer.height() - 80);

  // 100 twips are under 7 pixels at 96 dots per inch, far less than the controls need, so the
  // request can only act as a lower limit that the window outgrows.
  form->SetOuterSizeTwips(100, 100);
  showWindow();
  EXPECT_TRUE(form->rect().contains(inWindow(form->picScreen)));
  EXPECT_TRUE(form->rect().contains(inWindow(form->statusBar())));
}

TEST_F(MainWindowTest, WindowFollowsAFieldThatTookTheSizeOfALargerPicture) {
  QImage picture(700, 450, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  // The picture must be set before SetOuterSizeTwips, since the outer size is worked out from the
  // field's new width and height.
  form->picScreen->setPicture(picture);
  form->SetOuterSizeTwips(form->picScreen->width() * form->TwipsPerPixelX() + 72,
                          form->picScreen->height() * form->TwipsPerPixelY() + 1728);
  showWindow();
  // The picture's 700 by 450 plus the 2 pixel border on each side.
  EXPECT_EQ(form->picScreen->size(), QSize(704, 454));
  EXPECT_TRUE(form->rect().contains(inWindow(form->picScreen)));
  EXPECT_GE(inWindow(form->statusBar()).top(), inWindow(form->picScreen).bottom() + 1);
}

TEST_F(MainWindowTest, TwipsPerPixelFollowTheScreensLogicalDensity) {
  // An inch is 1440 twips, so 96 dots per inch give 15 twips a pixel and 120 would give 12. Each
  // axis uses its own density.
  EXPECT_DOUBLE_EQ(form->TwipsPerPixelX(), 1440.0 / form->logicalDpiX());
  EXPECT_DOUBLE_EQ(form->TwipsPerPixelY(), 1440.0 / form->logicalDpiY());
}

struct ButtonCase {
  // Counted from 1, like the numbers given to ButtonTag, ButtonPressed and PressToolbarButton.
  int number;
  const char* tag;  // "" for a gap
  const char* toolTip;
  // True just for Play, Pause and Stop, the three buttons of the exclusive group. Sound is not
  // checkable here, though the program can still press it.
  bool checkable;
};

constexpr ButtonCase kButtonCases[] = {
    {1, "Play", "Play", true},
    {2, "Pause", "Pause", true},
    {3, "Stop", "Stop", true},
    {4, "", "", false},
    {5, "", "", false},
    {6, "Minus", "Decrease Speed", false},
    {7, "Plus", "Increase Speed", false},
    {8, "", "", false},
    {9, "", "", false},
    {10, "Sound", "Sound On/Off", false},
    {11, "", "", false},
    {12, "", "", false},
    {13, "About", "Info", false},
    {14, "Exit", "Exit", false},
};

TEST_F(MainWindowTest, ToolbarHasFourteenPositionsWithTagsAndToolTips) {
  const QList<QAction*> actions = controls().Toolbar->actions();
  // This has to stop the test when it fails, because the loop indexes the list by position up to
  // 13.
  ASSERT_EQ(actions.size(), 14) << "the gaps are positions too, and there is nothing else";
  for (const ButtonCase& c : kButtonCases) {
    SCOPED_TRACE(c.number);
    QAction* button = controls().Buttons[static_cast<size_t>(c.number - 1)];
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(actions[c.number - 1], button) << "Buttons follows the toolbar's order";
    // A gap is an ordinary disabled action rather than a separator.
    EXPECT_FALSE(button->isSeparator());
    EXPECT_EQ(form->ButtonTag(c.number), QString::fromLatin1(c.tag));
    EXPECT_EQ(button->toolTip(), QString::fromLatin1(c.toolTip));
    EXPECT_EQ(button->isCheckable(), c.checkable);
    const bool gap = c.tag[0] == '\0';
    EXPECT_EQ(button->isEnabled(), !gap);
    if (!gap) {
      // Only the real buttons are held to carrying a string as their data.
      EXPECT_EQ(button->data().typeId(), QMetaType::QString);
    }
    // Gaps are checked as well: each has an icon of the same 16 by 16 size as the real buttons.
    const QList<QSize> sizes = button->icon().availableSizes();
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes.front(), QSize(16, 16));
  }
  // 0 and 15 lie just outside the valid range of 1 to 14, and both must give an empty tag instead
  // of reading past the array.
  EXPECT_EQ(form->ButtonTag(0), "");
  EXPECT_EQ(form->ButtonTag(15), "");
  EXPECT_EQ(controls().Toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(controls().Toolbar->iconSize(), QSize(16, 16));
  EXPECT_FALSE(controls().Toolbar->isMovable());
  EXPECT_FALSE(controls().Toolbar->isFloatable());
}

TEST_F(MainWindowTest, GlyphsShowTheMaskColourSeeThrough) {
  // ARGB32 keeps colour and alpha unmixed, so the loop below can test each of them on its own.
  const QImage play =
      controls().Buttons[0]->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  int clear = 0;
  int ink = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const QRgb pixel = play.pixel(x, y);
      // Setting the alpha bits first makes the comparison look at the colour alone: 0x00C0C0C0
      // becomes 0xFFC0C0C0 and fails just as the opaque grey does. The grey may therefore not
      // survive even under a transparent pixel.
      EXPECT_NE(pixel | 0xFF000000u, 0xFFC0C0C0u) << x << "," << y;
      if (qAlpha(pixel) == 0)
        ++clear;
      else
        ++ink;
    }
  // Both counts are needed, since a glyph that is wholly transparent or wholly opaque could pass
  // the loop above.
  EXPECT_GT(clear, 0);
  EXPECT_GT(ink, 0);
}

TEST_F(MainWindowTest, StopIsPressedAtTheStartAndThePlayButtonsAreOneGroup) {
  EXPECT_TRUE(form->ButtonPressed(3));
  EXPECT_FALSE(form->ButtonPressed(1));
  EXPECT_FALSE(form->ButtonPressed(2));
  EXPECT_FALSE(form->ButtonPressed(10));
  EXPECT_TRUE(controls().playGroup->isExclusive());
  EXPECT_EQ(controls().playGroup->actions().size(), 3);
  // Buttons[9] is position 10, Sound, which must stay free of the group so that it can be pressed
  // together with any of the three.
  EXPECT_FALSE(controls().playGroup->actions().contains(controls().Buttons[9]));
}

TEST_F(MainWindowTest, PressingFromTheProgramReleasesTheOthersAndRunsNoCommand) {
  // The spies are connected before the first press, so their zero counts at the end cover every
  // call in this test, the releases made by the group included.
  QSignalSpy toolbarClicks(controls().Toolbar, &QToolBar::actionTriggered);
  QSignalSpy playTriggered(controls().Buttons[0], &QAction::triggered);

  form->PressToolbarButton(1, true);
  EXPECT_TRUE(form->ButtonPressed(1));
  EXPECT_FALSE(form->ButtonPressed(3)) << "the group releases Stop by itself";
  form->PressToolbarButton(2, true);
  EXPECT_FALSE(form->ButtonPressed(1));
  EXPECT_TRUE(form->ButtonPressed(2));
  // The same button is pressed and released again, which the exclusive group would not allow for
  // one of its own members.
  form->PressToolbarButton(10, true);
  EXPECT_TRUE(form->ButtonPressed(10));
  EXPECT_TRUE(form->ButtonPressed(2)) << "Sound is not in the group";
  form->PressToolbarButton(10, false);
  EXPECT_FALSE(form->ButtonPressed(10));
  form->PressToolbarButton(0, true);   // out of range: ignored
  form->PressToolbarButton(15, true);  // out of range: ignored
  EXPECT_FALSE(form->ButtonPressed(15));

  EXPECT_EQ(toolbarClicks.count(), 0);
  EXPECT_EQ(playTriggered.count(), 0);
}

TEST_F(MainWindowTest, AClickOnAButtonIsOneCommandAndPressesItInTheGroup) {
  showWindow();
  QSignalSpy toolbarClicks(controls().Toolbar, &QToolBar::actionTriggered);

  QTest::mouseClick(toolButton(1), Qt::LeftButton);
  ASSERT_EQ(toolbarClicks.count(), 1);
  // The first index picks the emission and the second its argument, the action that was clicked.
  EXPECT_EQ(toolbarClicks.at(0).at(0).value<QAction*>(), controls().Buttons[0]);
  EXPECT_TRUE(form->ButtonPressed(1));
  EXPECT_FALSE(form->ButtonPressed(3));

  // A pressed group button clicked again stays pressed and still counts as a click.
  QTest::mouseClick(toolButton(1), Qt::LeftButton);
  EXPECT_EQ(toolbarClicks.count(), 2);
  EXPECT_TRUE(form->ButtonPressed(1));

  // Minus is not checkable, so its click is reported like the others but leaves nothing pressed.
  QTest::mouseClick(toolButton(6), Qt::LeftButton);
  ASSERT_EQ(toolbarClicks.count(), 3);
  EXPECT_EQ(toolbarClicks.at(2).at(0).value<QAction*>(), controls().Buttons[5]);
  EXPECT_FALSE(form->ButtonPressed(6));

  QTest::mouseClick(toolButton(10), Qt::LeftButton);
  EXPECT_EQ(toolbarClicks.count(), 4);
}

TEST_F(MainWindowTest, GapsCannotBeClicked) {
  showWindow();
  QSignalSpy toolbarClicks(controls().Toolbar, &QToolBar::actionTriggered);
  // These are the six positions that the button table above leaves without a command.
  for (int gap : {4, 5, 8, 9, 11, 12}) {
    SCOPED_TRACE(gap);
    QToolButton* button = toolButton(gap);
    // Stops here on null, because the button is dereferenced next.
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible()) << "a gap keeps its place";
    EXPECT_FALSE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_EQ(toolbarClicks.count(), 0);
}

TEST_F(MainWindowTest, TimerIsPreciseAtItsDesignedIntervalAndWaitsForStartUp) {
  EXPECT_EQ(form->tmrGame.interval(), 1);
  // Set explicitly by the window, since a QTimer is coarse by default.
  EXPECT_EQ(form->tmrGame.timerType(), Qt::PreciseTimer);
  EXPECT_FALSE(form->tmrGame.isActive()) << "no tick may run before start-up has finished";
}

struct MenuItem {
  const char* caption;  // nullptr for a separator
  // Compared exactly with the action's objectName, so the spelling here has to be the one the
  // window uses, and separators have names too.
  const char* name;
};

TEST_F(MainWindowTest, MenusHaveTheirCaptionsInOrderWithoutMarksOrShortcuts) {
  const std::vector<std::pair<QString, std::vector<MenuItem>>> expected = {
      {"&Game",
       {{"&Go!", "mnuGo"},
        {"&Pause", "mnuPause"},
        {"&Stop!", "mnuStop"},
        {nullptr, "seperator"},
        {"&High Scores", "mnuHiScores"},
        {nullptr, "seperator2"},
        {"&Exit", "mnuExit"}}},
      {"&Options",
       {{"&Increase Speed", "mnuIncreseSpeed"},
        {"&Decrease Speed", "mnuDecreaseSpeed"},
        {"&Toggle Sound", "mnuSound"}}},
      {"&Help", {{"&Info", "mnuAbout"}}},
  };
  const QList<QAction*> bar = form->menuBar()->actions();
  // The sizes are asserted before any indexing, here and for each menu, so a missing entry ends
  // the test instead of reading past the list.
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(expected.size()));
  for (size_t m = 0; m < expected.size(); ++m) {
    SCOPED_TRACE(expected[m].first.toStdString());
    EXPECT_EQ(bar[static_cast<qsizetype>(m)]->text(), expected[m].first);
    QMenu* menu = bar[static_cast<qsizetype>(m)]->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].second.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
      const MenuItem& want = expected[m].second[static_cast<size_t>(i)];
      QAction* item = items[i];
      SCOPED_TRACE(want.name);
      // Placed before the separator branch so that the names of separators are checked as well.
      EXPECT_EQ(item->objectName(), QString::fromLatin1(want.name));
      if (want.caption == nullptr) {
        EXPECT_TRUE(item->isSeparator());
        // A separator has no caption, so the checks below do not apply to it.
        continue;
      }
      EXPECT_FALSE(item->isSeparator());
      EXPECT_EQ(item->text(), QString::fromLatin1(want.caption));
      EXPECT_FALSE(item->isCheckable()) << "no item carries a check mark";
      EXPECT_TRUE(item->shortcut().isEmpty());
      EXPECT_TRUE(item->isEnabled());
      EXPECT_TRUE(item->isVisible());
    }
  }
  // The pointers in controls() must be the very actions found through the menus, not others with
  // the same text.
  EXPECT_EQ(controls().mnuGo, controls().mnuGame->actions().at(0));
  EXPECT_EQ(controls().mnuAbout, controls().mnuHelp->actions().at(0));
  EXPECT_EQ(controls().mnuIncreseSpeed, controls().mnuOptions->actions().at(0));
}

TEST_F(MainWindowTest, GaugesShowNoTextAndHaveTheirDesignedRange) {
  for (QProgressBar* gauge : {controls().pbSpeed, controls().pbBirds, controls().pbBullets}) {
    SCOPED_TRACE(gauge->objectName().toStdString());
    EXPECT_FALSE(gauge->isTextVisible());
    EXPECT_EQ(gauge->orientation(), Qt::Horizontal);
    // A fresh QProgressBar already runs from 0 to 100 but has the value -1 until one is set, so
    // the value is checked as well as the range.
    EXPECT_EQ(gauge->minimum(), 0);
    EXPECT_EQ(gauge->maximum(), 100);
    EXPECT_GE(gauge->value(), 0) << "a value within the range, not the reset -1";
  }
}

TEST_F(MainWindowTest, LabelsAndStatusPanelsHaveTheirTextsAndFonts) {
  const std::pair<QLabel*, const char*> labels[] = {{controls().lblSpeed, "Speed:"},
                                                    {controls().lblBirds, "Birds:"},
                                                    {controls().lblBullets, "Bullets:"}};
  for (const auto& [label, text] : labels) {
    SCOPED_TRACE(text);
    EXPECT_EQ(label->text(), QString::fromLatin1(text));
    EXPECT_TRUE(label->font().bold());
    // Read through pointSizeF because the whole-number pointSize cannot hold 7.8.
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 7.8);
    // families() lists what was asked for, not what the machine found, so this holds even where
    // that font is not installed. value(0) gives an empty string, not an error, if the list is
    // empty.
    EXPECT_EQ(label->font().families().value(0), "MS Sans Serif");
    // Shown whole: the gauge beside it would cover what sticks out of the box.
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()),
              label->contentsRect().width());
  }
  for (QLabel* panel : {controls().StatusPanel1, controls().StatusPanel2}) {
    EXPECT_TRUE(panel->font().bold());
    EXPECT_DOUBLE_EQ(panel->font().pointSizeF(), 12.0);
  }
  EXPECT_EQ(controls().StatusPanel1->text(), "Score:");
  EXPECT_EQ(controls().StatusPanel2->text(), "0");

  showWindow();
  // The panels are permanent: a status tip of a menu item must not hide the score.
  form->statusBar()->showMessage(QStringLiteral("a status tip"));
  EXPECT_TRUE(controls().StatusPanel1->isVisible());
  EXPECT_TRUE(controls().StatusPanel2->isVisible());
  // The caption comes before the number, read from left to right.
  EXPECT_LT(inWindow(controls().StatusPanel1).left(), inWindow(controls().StatusPanel2).left());
}

// Collects what a widget is asked to repaint.
class PaintRecorder : public QObject {
 public:
  // Watching starts at once, so a recorder must be created after the paints it should not count.
  // The filter does not own the widget, and Qt drops it when the recorder is destroyed.
  explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  // The union of the regions so far, in the watched widget's own coordinates. It is not cleared
  // between scores.
  QRegion painted;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    // The cast is valid only because the event's type has been checked first.
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    // False passes the event on, so the widget still paints itself as usual.
    return false;
  }
};

TEST_F(MainWindowTest, ANewScoreRepaintsItsPanelAloneAndMovesNothing) {
  showWindow();
  QLabel* panel = controls().StatusPanel2;
  // Taken before any score is shown, so the loop also proves that the first ShowScore did not move
  // the panel.
  const QRect first = inWindow(panel);
  // The first score after showing keeps the panel at the size the window gave it.
  form->ShowScore(QStringLiteral("0"));
  // Runs the event loop so that the paints left over from showing the window are done before the
  // recorders exist. Otherwise the first full paint of the bar would be counted against the
  // scores.
  QTest::qWait(50);
  const QRect label = inWindow(controls().StatusPanel1);
  QStatusBar* statusBar = form->statusBar();
  PaintRecorder bar(statusBar);
  PaintRecorder score(panel);
  // The texts grow from one digit to ten, and the last is the largest signed 32-bit number, so the
  // panel must have room for it from the start.
  for (const char* text : {"5", "10", "1234567890", "2147483647"}) {
    SCOPED_TRACE(text);
    form->ShowScore(QString::fromLatin1(text));
    // A repaint is only queued by a change of text, so the events are run here to let the
    // recorders see it.
    QApplication::processEvents();
    EXPECT_EQ(panel->text(), QString::fromLatin1(text));
    EXPECT_EQ(inWindow(panel), first);
    EXPECT_EQ(inWindow(controls().StatusPanel1), label);
    EXPECT_LE(QFontMetrics(panel->font()).horizontalAdvance(panel->text()),
              panel->contentsRect().width())
        << "the largest score is shown whole";
  }
  EXPECT_FALSE(score.painted.isEmpty()) << "the panel shows each new score";
  // The bar paints only the background behind the panel, never the rest of itself.
  const QRect behindPanel(panel->mapTo(statusBar, QPoint(0, 0)), panel->size());
  // What remains after taking the panel's rectangle away is paint elsewhere on the bar. The
  // rectangle is mapped to the bar because the recorded region is in the bar's coordinates.
  EXPECT_TRUE(bar.painted.subtracted(behindPanel).isEmpty()) << "the bar was repainted whole";
}

// The designed twips worked out by hand at the offscreen platform's 96 dots per inch (15 twips
// a pixel), each rounded to the nearest pixel with halves to even and counted from the top of the
// area below the toolbar (336 twips): the row's top 144 twips is 9.6, so 10. The boxes 252 twips
// high (17 pixels) would reach the field's top row (384 twips, 25.6, so 26) and stop above it.
struct PlacedInPixels {
  const char* name;
  // In the coordinates of the area below the toolbar, the same as the controls' geometry().
  int x, y, width, height;
};

// For pbSpeed, 600 / 15 = 40, 1452 / 15 = 96.8, so 97, and 228 / 15 = 15.2, so 15. Its rows 10 to
// 24 end above the field and need no cut. The boxes of 252 twips would be 16.8, so 17, and end on
// row 26, the field's first; they are cut to 16 and end on row 25.
constexpr PlacedInPixels kGaugeRowAt96Dpi[] = {
    {"lblSpeed", 0, 10, 41, 16},      // 0, 612 x 252 twips
    {"pbSpeed", 40, 10, 97, 15},      // 600, 1452 x 228
    {"lblBirds", 144, 10, 33, 16},    // 2160, 492 x 252
    {"pbBirds", 176, 10, 145, 16},    // 2640, 2172 x 252
    {"lblBullets", 328, 10, 41, 16},  // 4920, 612 x 252
    {"pbBullets", 368, 10, 117, 16},  // 5520, 1752 x 252
};

TEST_F(MainWindowTest, GaugeRowAndFieldSitAtTheirDesignedPixels) {
  // At another density the table would not apply, so the test stops here rather than reporting
  // every control as misplaced.
  ASSERT_EQ(form->logicalDpiX(), 96) << "the pixels below are worked out at 96 dots per inch";
  ASSERT_EQ(form->logicalDpiY(), 96);
  const std::map<QString, const QWidget*> controlsByName = {
      {"lblSpeed", controls().lblSpeed},     {"pbSpeed", controls().pbSpeed},
      {"lblBirds", controls().lblBirds},     {"pbBirds", controls().pbBirds},
      {"lblBullets", controls().lblBullets}, {"pbBullets", controls().pbBullets}};
  for (const PlacedInPixels& want : kGaugeRowAt96Dpi) {
    SCOPED_TRACE(want.name);
    // at() throws for a name missing from the map, so a row added to the table without its control
    // fails the test.
    const QWidget* control = controlsByName.at(QString::fromLatin1(want.name));
    // geometry() is relative to the parent, unlike inWindow, which would add the height of what
    // lies above that area.
    EXPECT_EQ(control->geometry(), QRect(want.x, want.y, want.width, want.height));
  }
  EXPECT_EQ(form->picScreen->pos(), QPoint(0, 26));
}

}  // namespace

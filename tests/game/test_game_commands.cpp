// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the menus and the toolbar in each game state, the pointers, the speed limits
// and the close request.

#include <QInputDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "GameFixture.h"
#include "scores/frmHiScores.h"
#include "support/ModalDriver.h"
#include "ui/frmExit.h"

namespace gametest {
namespace {

// Drives the main window's commands, as handlers, toolbar clicks or a close request, and checks
// what each leaves behind: the game state, the modal windows opened, the pointer, the timer
// interval, the sound switch and the score table. The state table names its commands by string;
// Commands() turns a name into a call, and the Transitions fixture first brings the game into the
// starting state. A modal window holds up the command that opened it, so a ModalCloser or a
// WhenModal handler has to be in place before such a command runs. Ticks are run by direct calls,
// except where the sound button is watched under the real timer.
constexpr int32_t kPaused = modGame::kPaused;
constexpr int32_t kRunning = modGame::kRunning;
constexpr int32_t kStopped = modGame::kStopped;

using Command = std::function<void(frmBirds_Main&)>;

// The name is the key by which a Transition row finds its call, so the two spellings must match
// exactly; a row whose name is not in the table fails its test.
struct NamedCommand {
  const char* name;
  Command run;
};

// Takes the button's number counted from 1, while Buttons counts from 0: Toolbar(7) passes
// Buttons[6]. The number is captured by value, so the returned command stays valid in the static
// table. It calls the click handler directly; ToolbarClicksRunTheirCommands goes through the
// widgets instead.
Command Toolbar(int number) {
  return [number](frmBirds_Main& form) {
    form.Toolbar_ButtonClick(form.controls().Buttons[static_cast<size_t>(number - 1)]);
  };
}

// The table is built once, at the first call, and returned by reference. The search in the test
// depends on that: it takes begin() and end() from separate calls, and they must belong to the
// same vector.
const std::vector<NamedCommand>& Commands() {
  static const std::vector<NamedCommand> commands = {
      {"Go", [](frmBirds_Main& f) { f.mnuGo_Click(); }},
      {"Pause", [](frmBirds_Main& f) { f.mnuPause_Click(); }},
      {"Stop", [](frmBirds_Main& f) { f.mnuStop_Click(); }},
      {"HighScores", [](frmBirds_Main& f) { f.mnuHiScores_Click(); }},
      {"Exit", [](frmBirds_Main& f) { f.mnuExit_Click(); }},
      {"Info", [](frmBirds_Main& f) { f.mnuAbout_Click(); }},
      {"IncreaseSpeed", [](frmBirds_Main& f) { f.mnuIncreseSpeed_Click(); }},
      {"DecreaseSpeed", [](frmBirds_Main& f) { f.mnuDecreaseSpeed_Click(); }},
      {"Sound", [](frmBirds_Main& f) { f.mnuSound_Click(); }},
      {"CloseRequest", [](frmBirds_Main& f) { f.close(); }},
      {"ToolbarPlay", Toolbar(1)},
      {"ToolbarPause", Toolbar(2)},
      {"ToolbarStop", Toolbar(3)},
      {"ToolbarGap", Toolbar(4)},
      {"ToolbarMinus", Toolbar(6)},
      {"ToolbarPlus", Toolbar(7)},
      {"ToolbarSound", Toolbar(10)},
      {"ToolbarAbout", Toolbar(13)},
      {"ToolbarExit", Toolbar(14)},
  };
  return commands;
}

// One expectation per row. For example, HighScores from kRunning must end in kPaused with
// frmHiScores opened, which means that closing the window does not resume the game by itself.
struct Transition {
  const char* command;
  int32_t from;
  int32_t to;
  const char* window;  // the modal window the command opens, "" for none
};

// Every command in every state: the state it leads to and the window it opens.
const Transition kTransitions[] = {
    {"Go", kStopped, kRunning, ""},
    {"Go", kRunning, kRunning, ""},
    {"Go", kPaused, kRunning, ""},
    {"Pause", kStopped, kStopped, ""},
    {"Pause", kRunning, kPaused, ""},
    {"Pause", kPaused, kPaused, ""},
    {"Stop", kStopped, kStopped, ""},
    {"Stop", kRunning, kStopped, "frmHiScores"},
    {"Stop", kPaused, kStopped, "frmHiScores"},
    {"HighScores", kStopped, kStopped, "frmHiScores"},
    {"HighScores", kRunning, kPaused, "frmHiScores"},
    {"HighScores", kPaused, kPaused, "frmHiScores"},
    {"Exit", kStopped, kStopped, "frmExit"},
    {"Exit", kRunning, kPaused, "frmExit"},
    {"Exit", kPaused, kPaused, "frmExit"},
    {"Info", kStopped, kStopped, "frmInfo"},
    {"Info", kRunning, kPaused, "frmInfo"},
    {"Info", kPaused, kPaused, "frmInfo"},
    {"CloseRequest", kStopped, kStopped, "frmExit"},
    {"CloseRequest", kRunning, kPaused, "frmExit"},
    {"CloseRequest", kPaused, kPaused, "frmExit"},
    {"IncreaseSpeed", kStopped, kStopped, ""},
    {"IncreaseSpeed", kRunning, kRunning, ""},
    {"IncreaseSpeed", kPaused, kPaused, ""},
    {"DecreaseSpeed", kStopped, kStopped, ""},
    {"DecreaseSpeed", kRunning, kRunning, ""},
    {"DecreaseSpeed", kPaused, kPaused, ""},
    {"Sound", kStopped, kStopped, ""},
    {"Sound", kRunning, kRunning, ""},
    {"Sound", kPaused, kPaused, ""},
    {"ToolbarPlay", kStopped, kRunning, ""},
    {"ToolbarPlay", kPaused, kRunning, ""},
    {"ToolbarPause", kRunning, kPaused, ""},
    {"ToolbarPause", kStopped, kStopped, ""},
    {"ToolbarStop", kRunning, kStopped, "frmHiScores"},
    {"ToolbarStop", kStopped, kStopped, ""},
    {"ToolbarGap", kRunning, kRunning, ""},
    {"ToolbarMinus", kRunning, kRunning, ""},
    {"ToolbarPlus", kPaused, kPaused, ""},
    {"ToolbarSound", kRunning, kRunning, ""},
    {"ToolbarAbout", kRunning, kPaused, "frmInfo"},
    {"ToolbarExit", kRunning, kPaused, "frmExit"},
    {"ToolbarExit", kStopped, kStopped, "frmExit"},
};

// GameTest is a complete fixture already, so only the parameter interface is added to it;
// TestWithParam would bring in a second Test base.
class Transitions : public GameTest, public ::testing::WithParamInterface<Transition> {
 protected:
  // Into a state the way a player gets there.
  void Enter(int32_t state) {
    // A tick on the stopped game runs the title screen before any command arrives.
    Tick();
    if (state != kStopped) form->mnuGo_Click();
    // Paused is reached through Running, since Pause on a stopped game changes nothing. Both
    // commands therefore run for kPaused, and only Go for kRunning.
    if (state == kPaused) form->mnuPause_Click();
    ASSERT_EQ(game().gameState, state);
  }
};

// Looks the command up by name, runs it from the row's starting state and compares three results:
// the state, the windows opened and the main window still being there.
TEST_P(Transitions, CommandLeadsToStateAndWindow) {
  const Transition& t = GetParam();
  // The window has to be on show before the command, or the visibility check at the end would say
  // nothing about it.
  form->show();
  Enter(t.from);
  const auto found = std::find_if(Commands().begin(), Commands().end(),
                                  [&](const auto& c) { return std::string(c.name) == t.command; });
  ASSERT_NE(found, Commands().end());
  // Must exist before the command runs: it closes the modal windows that would otherwise keep
  // run() from returning, and keeps their names for the comparison below.
  ModalCloser closer;
  found->run(*form);
  EXPECT_EQ(game().gameState, t.to);
  // An empty name gives an empty list, "frmExit" a list of one. The whole list is compared, so a
  // second window fails the row just as a missing one does.
  const QStringList expected =
      *t.window ? QStringList{QString::fromLatin1(t.window)} : QStringList{};
  EXPECT_EQ(closer.shown, expected);
  EXPECT_TRUE(form->isVisible()) << "no command closes the main window";
}

// Test names have to be unique, which holds as long as no command and starting state pair appears
// twice in the table. The state serves as an index, so the order of kStates must follow the
// numeric values of the states: an Exit row with state 2 is named ExitFromPaused.
std::string TransitionName(const ::testing::TestParamInfo<Transition>& info) {
  static const char* const kStates[] = {kSlotLoaded, "Running", "Paused"};
  return std::string(info.param.command) + "From" + kStates[info.param.from];
}

INSTANTIATE_TEST_SUITE_P(EachStateEachCommand, Transitions, ::testing::ValuesIn(kTransitions),
                         TransitionName);

TEST_F(GameTest, PointersFollowTheState) {
  Tick();
  EXPECT_EQ(FieldPointer(), Qt::ForbiddenCursor);
  form->mnuGo_Click();
  // Fatal on failure, because the hot spot check below reads the cursor's pixmap.
  ASSERT_EQ(FieldPointer(), Qt::BitmapCursor);
  const QCursor custom = form->picScreen->cursor();
  // The hot spot is the middle of the picture by whole-number division, so a width of 33 would
  // give column 16.
  EXPECT_EQ(custom.hotSpot(), QPoint(custom.pixmap().width() / 2, custom.pixmap().height() / 2));
  form->mnuPause_Click();
  EXPECT_EQ(FieldPointer(), Qt::ForbiddenCursor);
  form->mnuGo_Click();
  EXPECT_EQ(FieldPointer(), Qt::BitmapCursor) << "resuming brings the custom pointer back";
  // Stop on a running game opens the high-score window, which needs closing before the pointer can
  // be checked.
  ModalCloser closer;
  form->mnuStop_Click();
  EXPECT_EQ(FieldPointer(), Qt::BitmapCursor) << "Stop leaves the pointer alone";
  Tick();
  EXPECT_EQ(FieldPointer(), Qt::ForbiddenCursor) << "the title screen sets no-drop";
}

// Go on a paused game must resume, not start over. The values are chosen to differ from those of a
// fresh game (score 0, 10 bullets, no birds), so a reset would show in each of them.
TEST_F(GameTest, PauseThenGoContinuesTheSameGame) {
  StartRunningGame();
  PlaceBird(3, 100, 100);
  game().birdCount = 1;
  game().bullets = 4;
  game().score = 777;
  form->mnuPause_Click();
  // Seven ticks in a row are sure to include one fifth tick, so the pause also lives through a
  // status refresh.
  Tick(7);
  form->mnuGo_Click();
  EXPECT_EQ(game().score, 777);
  EXPECT_EQ(game().bullets, 4);
  EXPECT_EQ(game().birdCount, 1);
  EXPECT_TRUE(game().birds[3]->exist());
}

TEST_F(GameTest, GoFromTheTitleStartsAFreshGame) {
  Tick(3);
  // The title screen puts birds of its own into the slots. Without one here, the check that Go
  // clears them all would pass for nothing.
  ASSERT_TRUE(game().birds[0]->exist());
  form->mnuGo_Click();
  EXPECT_EQ(game().score, 0);
  EXPECT_EQ(game().bullets, 10);
  EXPECT_EQ(game().birdCount, 0);
  EXPECT_FALSE(game().titleReady);
  for (const auto& bird : game().birds) EXPECT_FALSE(bird->exist());
}

// The score goes to the table as it was when Stop was chosen, although the ticks behind the
// high-score window reset it for the title screen.
TEST_F(GameTest, StopOffersTheScoreOfTheFinishedGame) {
  StartRunningGame();
  game().score = 4321;
  // Set only inside the handler, so the test fails if the name box never opens.
  bool asked = false;
  // Registered before Stop is chosen, as the click does not return until the windows are closed.
  // That also keeps the captured locals alive for as long as the handler can need them.
  WhenModal([&](QWidget* window) {
    auto* nameBox = qobject_cast<QInputDialog*>(window);
    if (!nameBox) {
      // Another kind of window is closed so that the command can return; asked then stays false
      // and reports the failure.
      window->close();
      return;
    }
    asked = true;
    // Ticks run behind the name box, as the command opened it outside a tick.
    form->tmrGame_Timer();
    EXPECT_EQ(game().score, 0) << "the title screen was prepared meanwhile";
    // The handler for the score table is registered before the name is accepted, because the table
    // opens once the name box is done.
    WhenModal([&](QWidget* table) { table->close(); });
    nameBox->setTextValue(QStringLiteral("Bo"));
    nameBox->accept();
  });
  form->mnuStop_Click();
  EXPECT_TRUE(asked);
  EXPECT_EQ(HiScoresForm().scoreTable[0].entryName, "Bo");
  EXPECT_EQ(HiScoresForm().scoreTable[0].entryScore, 4321);
}

// The intervals are in milliseconds, so a smaller number is a faster game. The list needs one
// entry for each step, including the steps that change nothing at a limit.
struct SpeedCase {
  const char* name;
  int16_t from;
  bool faster;
  int steps;
  std::vector<int16_t> intervals;
};

class SpeedSteps : public GameTest, public ::testing::WithParamInterface<SpeedCase> {};

// Sets the game's interval directly, then takes the steps one at a time. After each, the timer
// must hold the same interval as the game.
TEST_P(SpeedSteps, StepByThreeAndStayWithinLimits) {
  const SpeedCase& c = GetParam();
  game().timerInterval = c.from;
  std::vector<int16_t> seen;
  for (int i = 0; i < c.steps; ++i) {
    // With 1 in the timer, a command that skipped the timer at a limit would be caught: the game
    // would hold 20 and the timer still 1.
    form->tmrGame.setInterval(1);  // the interval is set at every step, changed or not
    if (c.faster)
      form->mnuIncreseSpeed_Click();
    else
      form->mnuDecreaseSpeed_Click();
    EXPECT_EQ(form->tmrGame.interval(), game().timerInterval);
    seen.push_back(game().timerInterval);
  }
  EXPECT_EQ(seen, c.intervals);
  game().UpdateStatus();
  // The bar runs against the interval: 20 shows as 70 and 70 shows as 20. SlowerFrom20 ends at 26
  // and so shows 64.
  EXPECT_EQ(form->controls().pbSpeed->value(), 90 - game().timerInterval);
}

// The steps are cut off at 20 and 70. From 70, the seventeenth step would go from 22 to 19 and is
// held at 20; from 50 upwards, 68 would go to 71 and is held at 70. The last step of those cases
// repeats the limit.
INSTANTIATE_TEST_SUITE_P(
    Limits, SpeedSteps,
    ::testing::Values(
        SpeedCase{"FasterFrom50", 50, true, 11, {47, 44, 41, 38, 35, 32, 29, 26, 23, 20, 20}},
        SpeedCase{"SlowerFrom50", 50, false, 8, {53, 56, 59, 62, 65, 68, 70, 70}},
        SpeedCase{"FasterFrom70",
                  70,
                  true,
                  18,
                  {67, 64, 61, 58, 55, 52, 49, 46, 43, 40, 37, 34, 31, 28, 25, 22, 20, 20}},
        SpeedCase{"SlowerFrom20", 20, false, 2, {23, 26}}),
    [](const ::testing::TestParamInfo<SpeedCase>& param) { return std::string(param.param.name); });

TEST_F(GameTest, ToggleSoundSwitchesTheSoundModule) {
  Tick();
  form->mnuSound_Click();
  EXPECT_FALSE(game().soundSwitch);
  EXPECT_FALSE(game().sound.SoundIsOn());
  StartRunningGame();
  // Resets the sounds' status after the game has started, so that what is read below comes from
  // the shot alone.
  MarkSoundsUntouched();
  game().Shoot(5, 5);
  EXPECT_EQ(StatusOf(*game().sndFire), kSlotLoaded) << "no sound while switched off";
  // Index 9 is toolbar button 10, the same command as the menu's, so this second toggle switches
  // the sound on again.
  form->Toolbar_ButtonClick(form->controls().Buttons[9]);
  EXPECT_TRUE(game().soundSwitch);
  EXPECT_TRUE(game().sound.SoundIsOn());
}

// The Sound button is a plain push button: a click on it runs ToggleSound and leaves its look
// alone, and the status refresh (every fifth tick) presses or releases it after the switch. With
// the real timer at 70 ms, from either switch: the old look right after the click and on every
// tick up to the refresh, the new one from the refresh on.
TEST_F(GameTest, SoundButtonLooksAsTheRefreshSetsIt) {
  constexpr int32_t kRefreshEvery = 5;
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QToolButton* button = form->controls().SoundButton;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(form->controls().Toolbar->widgetForAction(form->controls().Buttons[9]), button);
  game().timerInterval = 70;
  form->tmrGame.setInterval(70);
  QSignalSpy ticks(&form->tmrGame, &QTimer::timeout);
  // The order matters: sound is on at the start, so the first pass switches it off and leaves the
  // second its starting point.
  for (const bool clickTurnsOn : {false, true}) {
    SCOPED_TRACE(clickTurnsOn ? "switching sound on" : "switching sound off");
    // A refresh first, so that the button shows the switch as it is.
    game().tickCount = kRefreshEvery - 1;
    Tick();
    const bool before = form->ButtonPressed(10);
    ASSERT_EQ(before, game().soundSwitch);
    ASSERT_EQ(game().soundSwitch, !clickTurnsOn);

    form->tmrGame.start();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(game().soundSwitch, clickTurnsOn) << "the click runs ToggleSound";
    EXPECT_EQ(game().sound.SoundIsOn(), clickTurnsOn);
    EXPECT_EQ(form->ButtonPressed(10), before) << "the click leaves the button's look alone";
    EXPECT_EQ(button->isDown(), false);
    QTest::qWait(5);
    EXPECT_EQ(form->ButtonPressed(10), before) << "5 ms after the click";

    // Tick by tick up to the next refresh.
    const int32_t refreshTick = (game().tickCount / kRefreshEvery + 1) * kRefreshEvery;
    // The target is the next multiple of five above the current count: from tick 5 it is (5 / 5 +
    // 1) * 5 = 10. It lies ahead even when the count is itself a multiple.
    while (game().tickCount < refreshTick) {
      const qsizetype seen = ticks.count();
      ASSERT_TRUE(ticks.wait(1000)) << "the timer stopped";
      ASSERT_GT(ticks.count(), seen);
      // The refresh tick is left out here, since the look has already changed by then; it is
      // checked after the loop.
      if (game().tickCount < refreshTick) {
        EXPECT_EQ(form->ButtonPressed(10), before)
            << "before the refresh, at tick " << game().tickCount;
      }
    }
    // Stopped so that no timer tick comes between the checks or into the next pass, which sets
    // tickCount by hand.
    form->tmrGame.stop();
    EXPECT_EQ(form->ButtonPressed(10), clickTurnsOn) << "after the refresh";
    EXPECT_EQ(button->isChecked(), clickTurnsOn) << "the look is the button's own";
  }
}

// The close box behaves as Exit: the game pauses, the exit window opens, and staying keeps the
// window open.
TEST_F(GameTest, CloseRequestIsRefusedAfterTheExitWindow) {
  form->show();
  StartRunningGame();
  bool sawExit = false;
  WhenModal([&](QWidget* window) {
    auto* exitWindow = qobject_cast<frmExit*>(window);
    if (!exitWindow) {
      window->close();
      return;
    }
    sawExit = true;
    EXPECT_EQ(game().gameState, kPaused);
    // Ticks go on behind the command windows.
    const int32_t before = game().tickCount;
    form->tmrGame_Timer();
    EXPECT_EQ(game().tickCount, before + 1);
    // Choosing to stay ends the exit window, which lets the close() call below return.
    exitWindow->controls().cmdStay->click();
  });
  // QWidget::close() returns false when the close event was refused.
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(sawExit);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(game().gameState, kPaused) << "the game stays paused until Go";
}

// Clicks on the real controls reach the commands; the refresh's own pressing of the buttons
// runs none.
TEST_F(GameTest, ToolbarClicksRunTheirCommands) {
  form->show();
  Tick();
  QTest::mouseClick(form->controls().Toolbar->widgetForAction(form->controls().Buttons[0]),
                    Qt::LeftButton);
  EXPECT_EQ(game().gameState, kRunning);
  QTest::mouseClick(form->controls().Toolbar->widgetForAction(form->controls().Buttons[1]),
                    Qt::LeftButton);
  EXPECT_EQ(game().gameState, kPaused);
  QTest::mouseClick(form->controls().Toolbar->widgetForAction(form->controls().Buttons[6]),
                    Qt::LeftButton);
  // Index 6 is the plus button: one step of three from the starting interval of 50.
  EXPECT_EQ(game().timerInterval, 47);
  // From 4, the next tick is the fifth and runs the status refresh, which presses the Pause
  // button. The unchanged state and sound switch then show that this pressing ran no command.
  game().tickCount = 4;
  Tick();
  EXPECT_TRUE(form->ButtonPressed(2));
  EXPECT_EQ(game().gameState, kPaused);
  EXPECT_TRUE(game().soundSwitch);
  form->controls().mnuGo->trigger();
  EXPECT_EQ(game().gameState, kRunning);
}

}  // namespace
}  // namespace gametest

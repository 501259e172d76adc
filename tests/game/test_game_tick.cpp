// SPDX-License-Identifier: GPL-3.0-or-later
// The game tick: the 5th- and 30th-tick rules, the arrival chance, the frames of each state, and
// the loss of a game with its windows opened inside the tick.

#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "GameFixture.h"
#include "scores/frmHiScores.h"
#include "support/ModalDriver.h"
#include "ui/frmGameOver.h"

namespace gametest {
namespace {

// Draws of r x 1000 = 999: no bird comes in, no bird calls or turns.
std::vector<double> QuietDraws(int count) {
  // At 999 this draw stays above the arrival limit, which is 20 plus a hundredth of the score,
  // until the score passes 97900; at 98000 the limit is 1000 and even this draw would bring a bird
  // in.
  return std::vector<double>(static_cast<size_t>(count), 0.999);
}

TEST_F(GameTest, FirstTickPreparesTheTitleScreenWithOneBird) {
  EXPECT_EQ(game().bullets, 0) << "bullets stay 0 until the first tick";
  EXPECT_EQ(FieldPixels(), BackgroundPixels()) << "before the first tick the field shows the "
                                                  "background picture";
  Tick();
  EXPECT_EQ(game().tickCount, 1);
  EXPECT_TRUE(game().titleReady);
  EXPECT_EQ(game().bullets, 10);
  EXPECT_EQ(game().score, 0);
  EXPECT_EQ(game().birdCount, 1);
  EXPECT_TRUE(game().birds[0]->exist());
  for (size_t i = 1; i < 10; ++i) EXPECT_FALSE(game().birds[i]->exist()) << i;
  EXPECT_EQ(FieldPointer(), Qt::ForbiddenCursor);
  // The gauges show the new values only at the 5th tick.
  EXPECT_EQ(form->controls().pbBullets->value(), 0);
  // This brings the count to 5, the first refresh. The speed gauge shows 90 less the timer
  // interval, so the start interval of 50 reads as 40.
  Tick(4);
  EXPECT_EQ(form->controls().pbBullets->value(), 10);
  EXPECT_EQ(form->controls().pbSpeed->value(), 40);
  EXPECT_EQ(game().birdCount, 1) << "the title screen keeps exactly one bird";
}

TEST_F(GameTest, FifthAndThirtiethTickRulesKeepTheirPhaseAcrossAGameStart) {
  // Starting after 17 ticks puts the game start between two multiples of 5. If the count began
  // again at the start, the first point would come five ticks into the game and not three.
  Tick(17);
  form->mnuGo_Click();
  // The list has to outlast the test: ticks 18 to 120 are 103 running ticks, each with one arrival
  // draw.
  ScriptRnd(QuietDraws(200));
  game().bullets = 7;
  MarkSoundsUntouched();

  Tick(2);  // 18, 19
  EXPECT_EQ(game().score, 0);
  Tick();  // 20: counted from the program's start, not the game's
  EXPECT_EQ(game().score, 1);
  EXPECT_EQ(form->controls().StatusPanel2->text(), QStringLiteral("0"))
      << "the refresh runs before the frame";
  Tick(9);  // 29
  EXPECT_EQ(game().bullets, 7);
  EXPECT_EQ(StatusOf(*game().sndCock), kSlotLoaded);
  Tick();  // 30
  EXPECT_EQ(game().bullets, 8);
  EXPECT_EQ(StatusOf(*game().sndCock), kSlotPlaying);
  // Points came at ticks 20, 25 and 30. The refresh of tick 30 ran before that tick's reload and
  // point, so the window still shows 2 points and 7 bullets.
  EXPECT_EQ(game().score, 3);
  EXPECT_EQ(form->controls().StatusPanel2->text(), QStringLiteral("2"));
  EXPECT_EQ(form->controls().pbBullets->value(), 7);

  // Ticks 60 and 90 each load one bullet, 8 to 9 to 10, which fills the gun.
  Tick(60);  // 90
  EXPECT_EQ(game().bullets, 10);
  MarkSoundsUntouched();
  Tick(30);  // 120: the gun is full
  EXPECT_EQ(game().bullets, 10);
  EXPECT_EQ(StatusOf(*game().sndCock), kSlotLoaded) << "no reload sound with a full gun";
  EXPECT_EQ(game().score, 21);  // ticks 20, 25, ... 120
}

TEST_F(GameTest, TickCountWrapsWithoutBreakingTheRhythm) {
  StartRunningGame();
  ScriptRnd(QuietDraws(200));
  // Step 1 lands on kTickCycle - 30 and step 31 on kTickCycle itself. The rhythm survives the wrap
  // only because the cycle is a multiple of 30, and so of 5: step 61 is tick 30 and step 91 is
  // tick 60.
  game().tickCount = modGame::kTickCycle - 31;
  // An empty gun leaves room for all four reloads; near 10 the full-gun rule would hide the later
  // ones.
  game().bullets = 0;
  std::vector<int> reloads;
  std::vector<int> points;
  for (int i = 1; i <= 95; ++i) {
    const int16_t bulletsBefore = game().bullets;
    const int32_t scoreBefore = game().score;
    Tick();
    ASSERT_GE(game().tickCount, 1);
    if (game().bullets > bulletsBefore) reloads.push_back(i);
    if (game().score > scoreBefore) points.push_back(i);
  }
  EXPECT_EQ(game().tickCount, 64);
  // The count reaches the cycle at step 31 and starts again at 1 on step 32.
  EXPECT_EQ(reloads, (std::vector<int>{1, 31, 61, 91}));
  // Without this check the loop below would pass on a game that gave no points at all.
  ASSERT_FALSE(points.empty());
  for (size_t i = 1; i < points.size(); ++i) EXPECT_EQ(points[i] - points[i - 1], 5) << i;
}

struct ArrivalCase {
  int32_t score;
  double r;
  bool arrives;
};

class ArrivalChance : public GameTest, public ::testing::WithParamInterface<ArrivalCase> {};

// A bird arrives when r x 1000 is less than 20 + score / 100. With a score of 150 the limit is
// 21.5, so 21.4 brings a bird and 21.5 does not.
TEST_P(ArrivalChance, ComparesInSinglePrecisionWithAFraction) {
  StartRunningGame();
  game().score = GetParam().score;
  game().tickCount = 0;  // the next tick is 1: no survival point changes the score
  ScriptRnd({GetParam().r});
  // Reading the count also resets it, so the check below sees the draws of this one tick alone.
  TakeRndCount();
  Tick();
  EXPECT_EQ(game().birdCount, GetParam().arrives ? 1 : 0);
  EXPECT_EQ(game().birds[0]->exist(), GetParam().arrives);
  // The count is fixed only when nothing arrives, since a new bird may take draws of its own.
  if (!GetParam().arrives) {
    EXPECT_EQ(TakeRndCount(), 1) << "one draw per running tick";
  }
}

// The cases stand in pairs just under and exactly at the limit: 20 for score 0, 120 for 10000, 999
// for 97900. At 98000 the limit is 1000, which a draw below 1 cannot reach, so a bird comes in on
// every draw.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, ArrivalChance,
    ::testing::Values(ArrivalCase{0, 0.0199, true}, ArrivalCase{0, 0.02, false},
                      // 21.5 against 21.4: a whole-number division says 21
                      ArrivalCase{150, 0.0214, true}, ArrivalCase{150, 0.0215, false},
                      // below 21.5 in double precision, equal to it in single precision
                      ArrivalCase{150, 0.021499999999999995, false},
                      ArrivalCase{0, 0.019999999999999997, false}, ArrivalCase{10000, 0.1199, true},
                      ArrivalCase{10000, 0.12, false}, ArrivalCase{97900, 0.99899, true},
                      ArrivalCase{97900, 0.999, false}, ArrivalCase{98000, 0.9999, true}));

TEST_F(GameTest, NoIdleSlotMeansNoNewBird) {
  StartRunningGame();
  for (int i = 0; i < 9; ++i) PlaceBird(i, static_cast<int16_t>(40 * i), 100);
  // An exploding bird holds its slot but is not counted as live. The count of 9 therefore keeps
  // the game from being lost and still lets the arrival be tried, with a draw of 0.0 that passes
  // at any score.
  PlaceBird(9, 200, 200, clsBird::kExploding);
  game().birdCount = 9;
  game().tickCount = 0;
  ScriptRnd({0.0});
  Tick();
  EXPECT_EQ(game().birdCount, 9);
  EXPECT_EQ(game().gameState, modGame::kRunning);
}

TEST_F(GameTest, ClampsKeepCountersFromGoingNegative) {
  StartRunningGame();
  // Paused, the tick runs no game frame, so no arrival or survival point can move the counters and
  // the zeros below come from the clamps alone.
  form->mnuPause_Click();
  game().birdCount = -3;
  game().score = -5;
  game().bullets = -1;
  Tick();
  EXPECT_EQ(game().birdCount, 0);
  EXPECT_EQ(game().score, 0);
  EXPECT_EQ(game().bullets, 0);
}

TEST_F(GameTest, PausedTicksShowTheLastFrameUnchanged) {
  StartRunningGame();
  PlaceBird(0, 100, 100);
  game().birdCount = 1;
  // Three ticks use 12 of these draws: one for the arrival and three for the moving bird, each
  // tick.
  ScriptRnd(QuietDraws(20));
  Tick(3);
  form->mnuPause_Click();
  const BirdFields bird = game().birds[0]->fields();
  const std::vector<uint32_t> frame = FieldPixels();
  const int32_t scoreBefore = game().score;
  // The gun is left part empty so that a reload would show. Any 60 ticks in a row hold two 30th
  // ticks and twelve 5th ticks, so a rule that ignored the pause would change the bullets or the
  // score.
  const int16_t bulletsBefore = game().bullets = 4;
  TakeRndCount();
  Tick(60);
  EXPECT_EQ(game().birds[0]->fields(), bird);
  EXPECT_EQ(FieldPixels(), frame);
  EXPECT_EQ(game().score, scoreBefore);
  EXPECT_EQ(game().bullets, bulletsBefore);
  EXPECT_EQ(TakeRndCount(), 0);
}

TEST_F(GameTest, StatusRefreshShowsTheStateEveryFifthTick) {
  struct Row {
    int32_t state;
    int pressed;
  };
  Tick();
  for (const Row& row :
       {Row{modGame::kRunning, 1}, Row{modGame::kPaused, 2}, Row{modGame::kStopped, 3}}) {
    game().gameState = row.state;
    game().score = 1250;
    game().birdCount = 3;
    game().bullets = 6;
    game().timerInterval = 23;
    // Called directly and not through a tick, so no frame or clamp can alter the values set above.
    // The interval of 23 gives a speed of 90 - 23 = 67.
    game().UpdateStatus();
    EXPECT_EQ(form->controls().StatusPanel2->text(), QStringLiteral("1250"));
    EXPECT_EQ(form->controls().pbSpeed->value(), 67);
    EXPECT_EQ(form->controls().pbBirds->value(), 3);
    EXPECT_EQ(form->controls().pbBullets->value(), 6);
    for (int button = 1; button <= 3; ++button)
      EXPECT_EQ(form->ButtonPressed(button), button == row.pressed) << row.state << " " << button;
  }
}

TEST_F(GameTest, RefreshShowsTheSoundSwitchWithoutRunningTheCommand) {
  Tick(5);
  EXPECT_TRUE(form->ButtonPressed(10));
  EXPECT_TRUE(game().soundSwitch) << "pressing the button from the program is no click";
  // The command switches the sound at once, but the button follows only at the next 5th tick, here
  // tick 10.
  form->mnuSound_Click();
  EXPECT_FALSE(game().sound.SoundIsOn());
  Tick(5);
  EXPECT_FALSE(form->ButtonPressed(10));
  EXPECT_FALSE(game().soundSwitch);
}

TEST_F(GameTest, ScoreStopsAtItsBoundInsteadOfOverflowing) {
  StartRunningGame();
  game().score = modGame::kMostScore - 10;
  PlaceBird(0, 0, 0);
  game().birdCount = 1;
  game().Shoot(60, 60);
  EXPECT_EQ(game().score, modGame::kMostScore);
  // The next tick is the 5th, so a survival point falls due on a score already at its bound.
  game().tickCount = 4;
  ScriptRnd(QuietDraws(20));
  Tick();
  EXPECT_EQ(game().score, modGame::kMostScore);
}

// Ten live birds at the start of a running frame: the game-over window opens inside the tick,
// every tick meanwhile is dropped, Close offers the score, the name is asked and saved, and the
// game is stopped once the windows have closed.
TEST_F(GameTest, TenLiveBirdsEndTheGameInsideTheTick) {
  StartRunningGame();
  for (int i = 0; i < 10; ++i) PlaceBird(i, static_cast<int16_t>(50 * i - 100), 120);
  game().birdCount = 10;
  game().score = 1250;
  // The tick under test becomes 101, neither a 5th nor a 30th, so the score offered is still
  // exactly 1250.
  game().tickCount = 100;
  ScriptRnd(std::vector<double>(30, 0.5));  // three draws per moving bird: no call, no turn
  TakeRndCount();
  const std::vector<uint32_t> background = BackgroundPixels();

  bool sawGameOver = false;
  bool sawNameBox = false;
  bool sawHiScores = false;
  // A value no tick count can give, so the check for 0 fails if the window never opened.
  int ticksInside = -1;
  // The handler must be in place before the tick, because the tick does not return until the
  // windows are closed. Each handler likewise sets up the next one before it closes its own
  // window.
  WhenModal([&](QWidget* window) {
    // A window of another kind is closed and the checks skipped, so the tick can return and the
    // flags report the failure instead of the test hanging.
    auto* gameOver = qobject_cast<frmGameOver*>(window);
    if (!gameOver) {
      window->close();
      return;
    }
    sawGameOver = true;
    EXPECT_EQ(game().gameState, modGame::kPaused) << "shots are ignored while the window is up";
    EXPECT_EQ(FieldPixels(), background) << "the field shows the plain background";
    const int32_t before = game().tickCount;
    // A tick is tried both ways: by a direct call, and by the real timer every 5 ms while the
    // window's event loop runs. The timer is left running into the name box, so ticks there are
    // tried too.
    form->tmrGame_Timer();
    form->tmrGame.start(5);
    QTest::qWait(60);
    ticksInside = game().tickCount - before;
    WhenModal([&](QWidget* nameWindow) {
      auto* nameBox = qobject_cast<QInputDialog*>(nameWindow);
      if (!nameBox) {
        nameWindow->close();
        return;
      }
      sawNameBox = true;
      EXPECT_EQ(nameBox->windowTitle(), QStringLiteral("New High Score!"));
      WhenModal([&](QWidget* tableWindow) {
        auto* hiScores = qobject_cast<frmHiScores*>(tableWindow);
        form->tmrGame.stop();
        if (!hiScores) {
          tableWindow->close();
          return;
        }
        sawHiScores = true;
        EXPECT_EQ(hiScores->controls().lblName[0]->text(), QStringLiteral("1.Ann"));
        EXPECT_EQ(hiScores->controls().lblScore[0]->text(), QStringLiteral("1250"));
        hiScores->controls().cmdClose->click();
      });
      nameBox->setTextValue(QStringLiteral("Ann"));
      nameBox->accept();
    });
    gameOver->controls().cmdClose->click();
  });
  form->tmrGame_Timer();
  // Stops the timer even when the score table never opened and its handler could not do so.
  form->tmrGame.stop();

  EXPECT_TRUE(sawGameOver);
  EXPECT_TRUE(sawNameBox);
  EXPECT_TRUE(sawHiScores);
  EXPECT_EQ(ticksInside, 0);
  // Only the outer tick was counted, although the timer went on firing behind the windows.
  EXPECT_EQ(game().tickCount, 101);
  EXPECT_EQ(TakeRndCount(), 30) << "no arrival draw with ten live birds";
  EXPECT_EQ(game().gameState, modGame::kStopped);
  EXPECT_NE(FieldPixels(), background) << "the birds are shown once more after the windows";

  QFile file(folder.path() + QStringLiteral("/scores.dat"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("Ann"));

  // The first tick after the stop sets up the title screen again, with the same values as the
  // first tick of the program.
  Tick();
  EXPECT_TRUE(game().titleReady);
  EXPECT_EQ(game().score, 0);
  EXPECT_EQ(game().bullets, 10);
  EXPECT_EQ(game().birdCount, 1);
  EXPECT_EQ(FieldPointer(), Qt::ForbiddenCursor);
}

TEST_F(GameTest, GameOverClosedByItsCloseBoxOffersNothing) {
  StartRunningGame();
  for (int i = 0; i < 10; ++i) PlaceBird(i, static_cast<int16_t>(50 * i - 100), 120);
  game().birdCount = 10;
  game().score = 1250;
  // The closer has to exist before the tick, which blocks in the window. Its list names each
  // window it closed, so a single entry proves that no name box followed, though 1250 is enough
  // for the table.
  ModalCloser closer;
  Tick();
  EXPECT_EQ(closer.shown, QStringList{QStringLiteral("frmGameOver")});
  EXPECT_EQ(game().gameState, modGame::kStopped);
  EXPECT_EQ(HiScoresForm().scoreTable[0].entryScore, 0);
}

}  // namespace
}  // namespace gametest

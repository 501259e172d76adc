// SPDX-License-Identifier: GPL-3.0-or-later
// Shooting: the gun, the birds asked, points and bullets, and the mouse presses that make shots.

#include <QMouseEvent>
#include <QTest>

#include "GameFixture.h"

namespace gametest {
namespace {

// Every bird of a case sits here; its hit box is columns 145-198, rows 150-200.
constexpr int16_t kBirdX = 100;
constexpr int16_t kBirdY = 100;

// What a shot did to a gun sound, as the sound table tells it.
constexpr const char* kUntouched = kSlotLoaded;
constexpr const char* kPlayed = kSlotPlaying;
// A hit leaves the fire sound stopped and a miss leaves it playing, so the status tells the two
// apart.
constexpr const char* kCutOff = kSlotStopped;

// One shot with the gun and birds before it and the results after it. points is the gain, not the
// total, and liveBirdsLost is checked twice: as the drop in birdCount and as the rise in exploding
// birds.
struct ShotCase {
  const char* name;
  int16_t bulletsBefore;
  std::vector<int32_t> birdStates;  // slots 0, 1, ... all at the same place
  int16_t x, y;
  int16_t bulletsAfter;
  int32_t points;
  int liveBirdsLost;
  const char* fireSound;
  const char* emptySound;
};

class Shots : public GameTest, public ::testing::WithParamInterface<ShotCase> {};

// Sets up the birds and the gun by hand, fires once through Shoot() and checks every count the
// shot can touch.
TEST_P(Shots, SpendBulletsScoreAndSound) {
  const ShotCase& c = GetParam();
  StartRunningGame();
  // Only flying birds go into birdCount. In ExplodingBirdIsNoTarget it therefore starts at 0 and
  // must still be 0 after the shot.
  int16_t live = 0;
  for (size_t i = 0; i < c.birdStates.size(); ++i) {
    PlaceBird(static_cast<int>(i), kBirdX, kBirdY, c.birdStates[i]);
    if (c.birdStates[i] == clsBird::kFlying) ++live;
  }
  game().birdCount = live;
  game().bullets = c.bulletsBefore;
  // A start other than 0 shows that points are added to the score and do not replace it.
  game().score = 300;
  MarkSoundsUntouched();

  game().Shoot(c.x, c.y);

  EXPECT_EQ(game().bullets, c.bulletsAfter);
  EXPECT_EQ(game().score, 300 + c.points);
  EXPECT_EQ(game().birdCount, live - c.liveBirdsLost);
  EXPECT_EQ(StatusOf(*game().sndFire), c.fireSound);
  EXPECT_EQ(StatusOf(*game().sndEmpty), c.emptySound);
  EXPECT_EQ(StatusOf(*game().sndCock), kUntouched) << "a bullet given back makes no reload sound";
  int exploding = 0;
  for (size_t i = 0; i < c.birdStates.size(); ++i)
    exploding += game().birds[i]->state() == clsBird::kExploding ? 1 : 0;
  int explodingBefore = 0;
  for (int32_t state : c.birdStates) explodingBefore += state == clsBird::kExploding ? 1 : 0;
  // Birds that were exploding before the shot are subtracted, so a bird placed in that state
  // counts as 1 - 1 = 0 and not as a hit.
  EXPECT_EQ(exploding - explodingBefore, c.liveBirdsLost);
}

// Each hit is worth 50 points and one bullet back, up to ten. DoubleHitWithAFullGun would come to
// 10 - 1 + 2 = 11 and is held at 10. HitGivesTheBulletBack aims at column 145, row 200, a corner
// of the hit box, so the edges count as inside.
INSTANTIATE_TEST_SUITE_P(
    Gun, Shots,
    ::testing::Values(
        ShotCase{"EmptyGun", 0, {clsBird::kFlying}, 160, 160, 0, 0, 0, kUntouched, kPlayed},
        ShotCase{"Miss", 10, {clsBird::kFlying}, 50, 50, 9, 0, 0, kPlayed, kUntouched},
        ShotCase{"LastBulletMissed", 1, {}, 50, 50, 0, 0, 0, kPlayed, kUntouched},
        ShotCase{
            "HitWithAFullGun", 10, {clsBird::kFlying}, 160, 160, 10, 50, 1, kCutOff, kUntouched},
        ShotCase{"HitGivesTheBulletBack",
                 5,
                 {clsBird::kFlying},
                 145,
                 200,
                 5,
                 50,
                 1,
                 kCutOff,
                 kUntouched},
        ShotCase{"DoubleHitWithAFullGun",
                 10,
                 {clsBird::kFlying, clsBird::kFlying},
                 160,
                 160,
                 10,
                 100,
                 2,
                 kCutOff,
                 kUntouched},
        // One bullet spent, two given back.
        ShotCase{"DoubleHitGainsABullet",
                 5,
                 {clsBird::kFlying, clsBird::kFlying},
                 160,
                 160,
                 6,
                 100,
                 2,
                 kCutOff,
                 kUntouched},
        ShotCase{"ExplodingBirdIsNoTarget",
                 10,
                 {clsBird::kExploding},
                 160,
                 160,
                 9,
                 0,
                 0,
                 kPlayed,
                 kUntouched}),
    [](const ::testing::TestParamInfo<ShotCase>& param) { return std::string(param.param.name); });

// The same shot at 160, 160 hits in a running game, so the unchanged counts come from the state
// and not from a miss.
TEST_F(GameTest, ShotsCountOnlyWhileRunning) {
  StartRunningGame();
  for (int32_t state : {modGame::kPaused, modGame::kStopped}) {
    // Set directly, without the Pause or Stop command, so no window opens. Everything else is set
    // again in each pass, which keeps the two states independent.
    game().gameState = state;
    PlaceBird(0, kBirdX, kBirdY);
    game().birdCount = 1;
    game().bullets = 4;
    game().score = 10;
    MarkSoundsUntouched();
    game().Shoot(160, 160);
    EXPECT_EQ(game().bullets, 4) << state;
    EXPECT_EQ(game().score, 10) << state;
    EXPECT_EQ(game().birdCount, 1) << state;
    EXPECT_EQ(game().birds[0]->state(), clsBird::kFlying) << state;
    EXPECT_EQ(StatusOf(*game().sndFire), kUntouched) << state;
    EXPECT_EQ(StatusOf(*game().sndEmpty), kUntouched) << state;
  }
}

// The box's edges with positions that fall on halves: halves go to the even neighbour.
struct RoundingCase {
  float X, Y;
  bool hit;
};

class PressRounding : public GameTest, public ::testing::WithParamInterface<RoundingCase> {};

// Calls the handler itself, because the mouse helpers of QTest take whole pixels and could not
// pass a half.
TEST_P(PressRounding, HalvesGoToTheEvenNeighbour) {
  StartRunningGame();
  PlaceBird(0, 0, 0);  // hit box: columns 45-98, rows 50-100
  game().birdCount = 1;
  form->picScreen_MouseDown(Qt::LeftButton, Qt::NoModifier, GetParam().X, GetParam().Y);
  EXPECT_EQ(game().birds[0]->state() == clsBird::kExploding, GetParam().hit)
      << GetParam().X << ", " << GetParam().Y;
}

// 44.5 goes to 44, just left of the box, while 98.5 goes to 98, its last column. Rounding halves
// up would give 45 and 99 and turn both results round. In the rows, 49.5 goes to 50 and 100.5 to
// 100, both inside, and 101.5 goes to 102, outside.
INSTANTIATE_TEST_SUITE_P(
    BoxEdges, PressRounding,
    ::testing::Values(RoundingCase{44.5f, 60, false}, RoundingCase{44.6f, 60, true},
                      RoundingCase{98.5f, 60, true}, RoundingCase{99.5f, 60, false},
                      RoundingCase{60, 49.5f, true}, RoundingCase{60, 100.5f, true},
                      RoundingCase{60, 101.5f, false}));

// Sends its presses through the widget's event handling, in widget coordinates. inner is the
// field's first pixel inside the frame, so inner + QPoint(60, 60) is field position 60, 60.
class MousePresses : public GameTest {
 protected:
  void SetUp() override {
    // Has to come first, as the lines after it use the form and the game.
    GameTest::SetUp();
    form->show();
    StartRunningGame();
    inner = form->picScreen->contentsRect().topLeft();
  }
  QPoint inner;
};

TEST_F(MousePresses, EveryButtonShoots) {
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    // Placed again for each button, since the previous pass left this bird exploding and such a
    // bird is no target.
    PlaceBird(0, 0, 0);
    game().birdCount = 1;
    game().bullets = 10;
    QTest::mousePress(form->picScreen, button, Qt::ShiftModifier, inner + QPoint(60, 60));
    QTest::mouseRelease(form->picScreen, button, Qt::ShiftModifier, inner + QPoint(60, 60));
    EXPECT_EQ(game().birds[0]->state(), clsBird::kExploding) << button;
    EXPECT_EQ(game().birdCount, 0) << button;
  }
}

TEST_F(MousePresses, APressOnTheBorderIsNoShot) {
  game().bullets = 10;
  // One pixel up and left of the field's corner lies on the frame, so the press must not cost a
  // bullet.
  QTest::mousePress(form->picScreen, Qt::LeftButton, {}, inner - QPoint(1, 1));
  EXPECT_EQ(game().bullets, 10);
  QTest::mousePress(form->picScreen, Qt::LeftButton, {}, inner);
  EXPECT_EQ(game().bullets, 9) << "the field's first pixel is inside";
}

// Press and double click each fire once and the releases do nothing: 10 - 2 = 8. A hit would give
// its bullet back and upset the count, so the shots must land where no bird is.
TEST_F(MousePresses, BothPressesOfADoubleClickShoot) {
  game().bullets = 10;
  const QPointF at = inner + QPoint(300, 20);
  const QPointF global = form->picScreen->mapToGlobal(at);
  // The order the window system delivers: the second press comes as a double click.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // Qt's button state holds the buttons still down after the event, so it is empty for a
    // release.
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    // sendEvent delivers at once, so both shots are done when the loop ends.
    QApplication::sendEvent(form->picScreen, &event);
  }
  EXPECT_EQ(game().bullets, 8);
}

}  // namespace
}  // namespace gametest

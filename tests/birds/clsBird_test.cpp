// SPDX-License-Identifier: GPL-3.0-or-later
#include "birds/clsBird.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "birds/BirdFiles.h"
#include "birds/RandomPercent.h"
#include "birds/modBirds.h"
#include "graphics/GameScreen.h"
#include "platform/PictureBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Random.h"
#include "platform/gdiSurfaces.h"
#include "support/MessageBoxes.h"

// Drives birds through appear, move, hit, Zero and draw with scripted random draws, then compares
// their fields, the number of draws taken and the sounds left playing. Draws are used up in order,
// so a script must list them as the code takes them: five for appear, three for a move or four
// when it calls, one for a hit. Most tests skip the flight up to the interesting moment by setting
// the fields with setForTest. The loaded tables are shared by a suite, while the sound switch
// belongs to one test. PrintTo shows a bird's fields in googletest's failure messages.
void PrintTo(const BirdFields& b, std::ostream* os) {
  *os << "{pos " << b.posX << "," << b.posY << " speed " << b.speedX << "," << b.speedY << " state "
      << b.state << " frame " << b.frame << " frameTimer " << b.frameTimer << " facing " << b.facing
      << "}";
}

namespace {

using Draws = std::vector<double>;
using Sounds = std::vector<std::string>;

// Draws for one move with no call and no change of course.
const Draws kQuietMove = {0.5, 0.5, 0.5};

// Builds a flying bird whose facing agrees with the sign of speedX, as it does after a move. A
// bird fresh from appear can break that agreement, so the appear tables spell out their fields
// instead.
BirdFields Flying(int16_t x, int16_t y, double sx, double sy, int16_t frame = 0,
                  double frameTimer = 0) {
  return {x, y, sx, sy, clsBird::kFlying, frame, frameTimer, sx > 0 ? 1 : -1};
}

// Frame 5 is the first explosion picture, so the default is a bird that was hit just now with
// frameTimer 0.
BirdFields Exploding(int16_t x, int16_t y, double sx, double sy, int16_t frame = 5,
                     double frameTimer = 0) {
  return {x, y, sx, sy, clsBird::kExploding, frame, frameTimer, sx > 0 ? 1 : -1};
}

// Speeds come out of formulas; a few ulps of slack keep the tables readable. The exact bits of
// speedX are checked on their own below.
void ExpectFields(const BirdFields& actual, const BirdFields& expected) {
  EXPECT_EQ(actual.posX, expected.posX);
  EXPECT_EQ(actual.posY, expected.posY);
  EXPECT_DOUBLE_EQ(actual.speedX, expected.speedX);
  EXPECT_DOUBLE_EQ(actual.speedY, expected.speedY);
  EXPECT_EQ(actual.state, expected.state);
  EXPECT_EQ(actual.frame, expected.frame);
  EXPECT_DOUBLE_EQ(actual.frameTimer, expected.frameTimer);
  EXPECT_EQ(actual.facing, expected.facing);
}

// The bird tables loaded from a private folder of small pictures and sounds, and the sound table
// started, once for every bird test.
class BirdTest : public ::testing::Test {
 protected:
  // The order matters: the folder has to be set and the sound table started before LoadBirds reads
  // pictures and sounds. Googletest runs this once per suite, so BirdDrawTest, which inherits it,
  // gets a folder and tables of its own; StartSoundTable still starts the sound table only once in
  // the program.
  static void SetUpTestSuite() {
    folder = new birdtest::ProgramFolder(true);
    birdtest::StartSoundTable();
    MessageBoxes boxes;
    tables = new modBirds;
    tables->LoadBirds();
    // A message box during loading fails the suite. The streamed text is evaluated only on
    // failure, so front() is not reached on an empty list.
    ASSERT_TRUE(boxes.all().empty()) << boxes.all().front().text.toStdString();
  }
  static void TearDownTestSuite() {
    delete tables;
    tables = nullptr;
    delete folder;
    folder = nullptr;
  }

  // Draws, draw count and playing sounds outlive a test, so they are reset here; otherwise the
  // first count or sound list read by a test could include an earlier test's.
  void SetUp() override {
    ClearScriptedRnd();
    TakeRndCount();
    sound.SetSoundOn(true);
    birdtest::RewindBirdSounds(*tables);
  }
  void TearDown() override { ClearScriptedRnd(); }

  // A bird on the suite's tables, playing through this test's switch.
  clsBird NewBird() const { return clsBird(*tables, sound); }
  static std::vector<std::string> PlayedBirdSounds() { return birdtest::PlayedBirdSounds(*tables); }

  static birdtest::ProgramFolder* folder;
  static modBirds* tables;
  // Googletest builds a new fixture for each test, so a switch turned off in one test does not
  // reach the next.
  modSound sound;
};

birdtest::ProgramFolder* BirdTest::folder = nullptr;
modBirds* BirdTest::tables = nullptr;

// --- appear -------------------------------------------------------------------------------------

struct AppearCase {
  const char* what;
  Draws draws;  // facing, posY, speedX, speedY, sign
  BirdFields afterAppear;
  BirdFields afterFirstMove;  // with a quiet move
};

// A bird from the right appears at column 610 already facing left but with a positive speedX. Its
// first move therefore steps further out, and the bound at 510 then makes the speed negative. The
// two expected states in each case pin down both halves of this.
TEST_F(BirdTest, AppearPlacesTheBirdBeyondASideAndTheFirstMoveTurnsItInward) {
  // Case two traced: 0.4899999 gives 49.99999 percent, so the right side; 0.25 x 320 is row 80; 7
  // + 0.75 x 2.8 is 9.1; 2 + 0.75 x 0.8 is 2.6, made negative by the last draw. The move goes to
  // 619.1, rounded to 619, and to 77.4, rounded to 77.
  const std::vector<AppearCase> cases = {
      {"right side, slowest",
       {0.0, 0.5, 0.0, 0.0, 0.9},
       {610, 160, 7, 2, 1, 0, 0, -1},
       {617, 162, -7, 2, 1, 0, 1, -1}},
      {"right side, r just below 0.49 still counts as below 50",
       {0.4899999, 0.25, 0.75, 0.75, 0.4899999},
       {610, 80, 9.1, -2.6, 1, 0, 0, -1},
       {619, 77, -9.1, -2.6, 1, 0, 1, -1}},
      {"right side, fastest",
       {0.0, 0.999, 0.9999999, 0.0, 0.0},
       {610, 320, 9.79999972, -2, 1, 0, 0, -1},
       {620, 318, -9.79999972, -2, 1, 0, 1, -1}},
      {"left side at r 0.49 (RandomPercent 50 is not below 50)",
       {0.49, 0.0, 0.5, 0.5, 0.2},
       {-150, 0, 8.4, -2.4, 1, 0, 0, 1},
       {-142, -2, 8.4, -2.4, 1, 0, 1, 1}},
      {"left side, slowest",
       {0.99, 1.0 / 128, 0.0, 0.0, 0.49},
       {-150, 2, 7, 2, 1, 0, 0, 1},  // 2.5 rows rounds to the even 2
       {-143, 4, 7, 2, 1, 0, 1, 1}},
      {"left side, fastest",
       {0.99, 3.0 / 128, 0.9999999, 0.0, 0.49},
       {-150, 8, 9.79999972, 2, 1, 0, 0, 1},  // 7.5 rows rounds to the even 8
       {-140, 10, 9.79999972, 2, 1, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clsBird bird = NewBird();
    ScriptRnd(c.draws);
    bird.appear();
    EXPECT_EQ(TakeRndCount(), 5);
    ExpectFields(bird.fields(), c.afterAppear);
    EXPECT_TRUE(bird.exist());
    ScriptRnd(kQuietMove);
    bird.move();
    EXPECT_EQ(TakeRndCount(), 3);
    ExpectFields(bird.fields(), c.afterFirstMove);
  }
}

TEST_F(BirdTest, FirstMoveWithAChangeOfCourseStillEndsFlyingInward) {
  // From the right a flipped speedX carries the bird out to 603 at most; from the left to -160.
  clsBird right = NewBird();
  // The second draw of the move turns 7 into -7 before the step, so 610 becomes 603. That is still
  // beyond 510, where the bound sets the sign to negative rather than flipping it; a flip would
  // send the bird outward again.
  ScriptRnd({0.0, 0.5, 0.0, 0.0, 0.9, /*move*/ 0.5, 0.0, 0.5});
  right.appear();
  right.move();
  ExpectFields(right.fields(), {603, 162, -7, 2, 1, 0, 1, -1});

  clsBird left = NewBird();
  ScriptRnd({0.9, 0.5, 0.9999999, 0.0, 0.9, /*move*/ 0.5, 0.0, 0.5});
  left.appear();
  left.move();
  ExpectFields(left.fields(), {-160, 162, 9.79999972, 2, 1, 0, 1, 1});
}

TEST_F(BirdTest, SpeedIsComputedInTheWrittenOrder) {
  // For this r, r x 40 / 100 x 7 + 7 is exactly 8.5, while r x 2.8 + 7 is one bit below: from
  // column 1 the first gives 9.5 -> 10 and the second 9.4999... -> 9.
  const double r = 0x1.1249249249246p-1;
  // Guards the premise: if both ways of writing the formula gave the same bits, the checks below
  // could not tell them apart.
  ASSERT_NE(r * 2.8 + 7, 8.5);
  clsBird bird = NewBird();
  ScriptRnd({0.9, 0.5, r, 0.5, 0.9});
  bird.appear();
  // Compared bit for bit, unlike in ExpectFields, because a difference of one ulp is what this
  // test looks for.
  EXPECT_EQ(bird.speedX(), 8.5);
  BirdFields f = bird.fields();
  // From column 1 the step lands exactly on the tie 9.5, where one bit less in the speed changes
  // the rounded column.
  f.posX = 1;
  bird.setForTest(f);
  ScriptRnd(kQuietMove);
  bird.move();
  EXPECT_EQ(bird.posX(), 10);
}

TEST_F(BirdTest, AppearOnABirdThatIsNotIdleDrawsAndChangesNothing) {
  for (const BirdFields& start :
       {Flying(300, 100, -8, 2.2, 3, 1), Exploding(300, 100, 8, 5, 7, 0)}) {
    clsBird bird = NewBird();
    bird.setForTest(start);
    ScriptRnd({0.1, 0.2, 0.3, 0.4, 0.5});
    bird.appear();
    EXPECT_EQ(TakeRndCount(), 0);
    EXPECT_EQ(bird.fields(), start);
    // The five draws were not used, so they are dropped before the next case writes its script.
    ClearScriptedRnd();
  }
}

TEST_F(BirdTest, AnIdleBirdDrawsNothingAndDoesNothing) {
  clsBird bird = NewBird();
  // A new bird equals default-constructed fields, and the same comparison after move and hit shows
  // that neither touched an idle bird.
  EXPECT_EQ(bird.fields(), BirdFields{});
  EXPECT_FALSE(bird.exist());
  bird.move();
  EXPECT_FALSE(bird.hit(50, 60));
  EXPECT_EQ(TakeRndCount(), 0);
  EXPECT_EQ(bird.fields(), BirdFields{});
  EXPECT_TRUE(PlayedBirdSounds().empty());
}

// --- move: steps, rounding and bounds ------------------------------------------------------------

struct MoveCase {
  const char* what;
  BirdFields start;
  Draws draws;
  BirdFields end;
};

// The step is rounded first and the bounds are tested on the rounded position. From row -8 with
// speed -2.5 the sum -10.5 becomes -10, which is not below -10, so the bird keeps climbing; from
// row -9 the sum -11.5 becomes -12 and speedY turns positive. The expected frameTimer of 1 is the
// one tick that each move adds.
TEST_F(BirdTest, MoveRoundsHalvesToEvenAndTurnsAtTheBounds) {
  // The three draws are, in order, the call chance, the change of course in x and the change in y.
  // A course draw counts per mille: 0.0199 is 19.9, below 20, and flips the axis; 0.02 is exactly
  // 20 and does not. The call draw is 0.5 throughout, far above the limit of 7, so no case makes a
  // sound.
  const std::vector<MoveCase> cases = {
      {"107.5 goes to 108", Flying(100, 100, 7.5, 2.5), kQuietMove,
       Flying(108, 102, 7.5, 2.5, 0, 1)},
      {"108.5 goes to 108", Flying(101, 101, 7.5, 2.5), kQuietMove,
       Flying(108, 104, 7.5, 2.5, 0, 1)},
      {"-107.5 goes to -108 (and turns right)", Flying(-100, 100, -7.5, 2.5), kQuietMove,
       Flying(-108, 102, 7.5, 2.5, 0, 1)},
      {"-108.5 goes to -108 (and turns right)", Flying(-101, 100, -7.5, 2.5), kQuietMove,
       Flying(-108, 102, 7.5, 2.5, 0, 1)},
      {"9.5 goes to 10", Flying(1, 100, 8.5, 2.5), kQuietMove, Flying(10, 102, 8.5, 2.5, 0, 1)},
      {"below -50 turns right", Flying(-45, 100, -7, 2), kQuietMove, Flying(-52, 102, 7, 2, 0, 1)},
      {"at -50 keeps going left", Flying(-43, 100, -7, 2), kQuietMove,
       Flying(-50, 102, -7, 2, 0, 1)},
      {"above 510 turns left", Flying(505, 100, 7, 2), kQuietMove, Flying(512, 102, -7, 2, 0, 1)},
      {"at 510 keeps going right", Flying(503, 100, 7, 2), kQuietMove,
       Flying(510, 102, 7, 2, 0, 1)},
      {"-10.5 rounds to -10, not below -10", Flying(200, -8, 7, -2.5), kQuietMove,
       Flying(207, -10, 7, -2.5, 0, 1)},
      {"-11.5 rounds to -12 and turns down", Flying(200, -9, 7, -2.5), kQuietMove,
       Flying(207, -12, 7, 2.5, 0, 1)},
      {"310.5 rounds to 310, not above 310", Flying(200, 308, 7, 2.5), kQuietMove,
       Flying(207, 310, 7, 2.5, 0, 1)},
      {"311.5 rounds to 312 and turns up", Flying(200, 309, 7, 2.5), kQuietMove,
       Flying(207, 312, 7, -2.5, 0, 1)},
      {"a course change past the bound is turned back at once",
       Flying(600, 100, -7, 2),
       {0.5, 0.0, 0.5},
       Flying(607, 102, -7, 2, 0, 1)},
      {"course change below 20 per mille on both axes",
       Flying(200, 100, 7, 2),
       {0.5, 0.0199, 0.0199},
       Flying(193, 98, -7, -2, 0, 1)},
      {"20 per mille is no course change",
       Flying(200, 100, 7, 2),
       {0.5, 0.02, 0.02},
       Flying(207, 102, 7, 2, 0, 1)},
      {"an exploding bird sinks and turns up below 310", Exploding(200, 308, 8, 5), kQuietMove,
       Exploding(208, 313, 8, -5, 5, 1)},
      {"an exploding bird turns at the side bounds", Exploding(505, 100, 8, 5), kQuietMove,
       Exploding(513, 105, -8, 5, 5, 1)},
      {"an exploding bird changes course at random",
       Exploding(300, 100, 8, 5),
       {0.5, 0.01, 0.01},
       Exploding(292, 95, -8, -5, 5, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clsBird bird = NewBird();
    bird.setForTest(c.start);
    ScriptRnd(c.draws);
    bird.move();
    EXPECT_EQ(TakeRndCount(), 3);
    ExpectFields(bird.fields(), c.end);
    EXPECT_TRUE(PlayedBirdSounds().empty());
  }
}

// --- move: calls --------------------------------------------------------------------------------

struct CallCase {
  const char* what;
  bool soundOn;
  Draws draws;
  // Four when the bird calls, since the index of the call is an extra draw; three otherwise.
  int drawsTaken;
  Sounds played;
  double speedX;  // after the move, from 7: shows which draw the course change took
};

TEST_F(BirdTest, CallChanceIsTestedInSinglePrecision) {
  // 6.9999999 is below 7 as a double but is 7.0f in single precision: no call.
  ASSERT_LT(0.0069999999 * 1000.0, 7.0);
  ASSERT_EQ(static_cast<float>(0.0069999999 * 1000.0), 7.0f);
  ASSERT_LT(static_cast<float>(0.00699999 * 1000.0), 7.0f);

  // The value 0.0199 serves as a marker. In second place it is taken as the index, 0.0199 x 6 =
  // 0.12, so call 0 and speedX stays 7; in third place it is the course draw and turns speedX to
  // -7. With the sound off the same four draws must be taken, so that the switch does not alter a
  // flight.
  const std::vector<CallCase> cases = {
      {"r 0 calls", true, {0.0, 0.0, 0.5, 0.5}, 4, {"call 0"}, 7},
      {"6.99999 per mille calls", true, {0.00699999, 0.5, 0.5, 0.5}, 4, {"call 3"}, 7},
      {"6.9999999 per mille rounds to 7.0f: no call", true, {0.0069999999, 0.5, 0.5}, 3, {}, 7},
      {"7 per mille: no call", true, {0.007, 0.5, 0.5}, 3, {}, 7},
      {"the index is drawn before the course changes",
       true,
       {0.0, 0.0199, 0.5, 0.5},
       4,
       {"call 0"},
       7},
      {"the course change follows the index", true, {0.0, 0.5, 0.0199, 0.5}, 4, {"call 3"}, -7},
      {"sound off: the index is still drawn", false, {0.0, 0.5, 0.0199, 0.5}, 4, {}, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Sounds keep their playing status between cases, so without this a silent case would report
    // the call of the one before.
    birdtest::RewindBirdSounds(*tables);
    sound.SetSoundOn(c.soundOn);
    clsBird bird = NewBird();
    bird.setForTest(Flying(200, 100, 7, 2));
    ScriptRnd(c.draws);
    bird.move();
    EXPECT_EQ(TakeRndCount(), c.drawsTaken);
    EXPECT_EQ(PlayedBirdSounds(), c.played);
    EXPECT_EQ(bird.speedX(), c.speedX);
    ClearScriptedRnd();
  }
}

TEST_F(BirdTest, CallIndexIsRoundedHalvesToEven) {
  // The index is the draw times 6, rounded: 1/12 gives 0.5 and goes to 0, 0.25 gives 1.5 and goes
  // to 2. On a tie the even neighbour wins, so calls 1, 3 and 5 do not occur in this table.
  const std::vector<std::pair<double, Sounds>> cases = {
      {1.0 / 12, {"call 0"}},   // 0.5 -> 0
      {0.25, {"call 2"}},       // 1.5 -> 2
      {5.0 / 12, {"call 2"}},   // 2.5 -> 2
      {7.0 / 12, {"call 4"}},   // 3.5 -> 4
      {0.75, {"call 4"}},       // 4.5 -> 4
      {11.0 / 12, {"call 6"}},  // 5.5 -> 6
      {0.9999999, {"call 6"}},
  };
  for (const auto& [r, played] : cases) {
    SCOPED_TRACE(r);
    birdtest::RewindBirdSounds(*tables);
    clsBird bird = NewBird();
    bird.setForTest(Flying(200, 100, 7, 2));
    ScriptRnd({0.0, r, 0.5, 0.5});
    bird.move();
    EXPECT_EQ(PlayedBirdSounds(), played);
  }
}

TEST_F(BirdTest, CallIndexSpreadGivesTheEndsHalfAsManyCalls) {
  // 600 evenly spread index draws: calls 1 to 5 take 100 each, calls 0 and 6 take 50 each.
  std::vector<int> counts(7, 0);
  clsBird bird = NewBird();
  bird.setForTest(Flying(200, 100, 7, 2));
  for (int i = 0; i < 600; ++i) {
    birdtest::RewindBirdSounds(*tables);
    // The half step keeps the draws off the ties: times 6 they are (i + 0.5) / 100. For i up to 49
    // that is below 0.5 and gives call 0, for 50 to 149 it gives call 1, and so on up to call 6
    // for the last 50.
    ScriptRnd({0.0, (i + 0.5) / 600, 0.5, 0.5});
    bird.move();
    const Sounds played = PlayedBirdSounds();
    ASSERT_EQ(played.size(), 1u);
    // Cuts the five characters "call " off the name; the size check above makes sure there is an
    // entry to read.
    counts[static_cast<size_t>(std::stoi(played[0].substr(5)))]++;
    // Back to the same start, or 600 moves would carry the bird across the field and through its
    // pictures.
    bird.setForTest(Flying(200, 100, 7, 2));
  }
  EXPECT_EQ(counts, (std::vector<int>{50, 100, 100, 100, 100, 100, 50}));
}

// --- pictures -----------------------------------------------------------------------------------

std::vector<int16_t> FramesOverMoves(clsBird& bird, int moves, std::vector<int32_t>* states) {
  std::vector<int16_t> frames;
  for (int i = 0; i < moves; ++i) {
    // A move uses up its three draws, so the script is renewed each time; the quiet values keep
    // course and sound out of the picture sequence.
    ScriptRnd(kQuietMove);
    bird.move();
    frames.push_back(bird.frame());
    if (states) states->push_back(bird.state());
  }
  return frames;
}

// The picture changes on every second tick of frameTimer. After appear the timer is 0 and picture
// 0 is already set, so the first move only brings the timer to 1 and the second shows picture 1.
// When picture 4 wraps round, picture 0 lasts two moves like the others.
TEST_F(BirdTest, PictureZeroShowsForOneMoveAfterAppearThenEachForTwo) {
  clsBird bird = NewBird();
  ScriptRnd({0.0, 0.5, 0.0, 0.0, 0.9});
  bird.appear();
  EXPECT_EQ(FramesOverMoves(bird, 12, nullptr),
            (std::vector<int16_t>{0, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0, 1}));
}

struct ExplosionCase {
  const char* what;
  double frameTimerAtHit;
  std::vector<int16_t> frames;
};

// The hit sets frame 5 but leaves frameTimer as it was. With 0 the first move still shows 5 and
// the second 6; with 1 the first move already goes to 6. Frame 10 lies past the last picture, 9,
// and reaching it makes the bird idle.
TEST_F(BirdTest, ExplosionKeepsTheFrameTimerAndEndsIdle) {
  const std::vector<ExplosionCase> cases = {
      {"frameTimer 0: picture 5 shows after one move", 0, {5, 6, 6, 7, 7, 8, 8, 9, 9, 10}},
      {"frameTimer 1: picture 5 is never drawn", 1, {6, 6, 7, 7, 8, 8, 9, 9, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clsBird bird = NewBird();
    bird.setForTest(Flying(200, 100, -8, 2.2, 3, c.frameTimerAtHit));
    ScriptRnd({0.0});
    ASSERT_TRUE(bird.hit(260, 160));
    EXPECT_DOUBLE_EQ(bird.frameTimer(), c.frameTimerAtHit);
    std::vector<int32_t> states;
    EXPECT_EQ(FramesOverMoves(bird, static_cast<int>(c.frames.size()), &states), c.frames);
    std::vector<int32_t> expectedStates(c.frames.size(), clsBird::kExploding);
    // Only the last move may end the explosion; the states before it must all be exploding.
    expectedStates.back() = clsBird::kIdle;
    EXPECT_EQ(states, expectedStates);
    EXPECT_FALSE(bird.exist());
    // Starting at row 100, ten steps of 5 reach at most row 150, well short of 310, so no bound
    // turns the speed round.
    EXPECT_EQ(bird.speedY(), 5);  // the explosion sank the whole time, far from the bottom
  }
}

// --- hit
// ------------------------------------------------------------------------------------------

struct HitCase {
  const char* what;
  BirdFields start;
  int16_t x, y;
  bool hits;
};

// The box runs from posX + 45 to posX + 98 and from posY + 50 to posY + 100. For a bird at (200,
// 100) that is 245 to 298 and 150 to 200; for one at (-100, -40) it is -55 to -2 and 10 to 60,
// which shows that the offsets also hold for negative positions.
TEST_F(BirdTest, HitBoxHasFourInclusiveEdges) {
  const BirdFields bird200 = Flying(200, 100, -8, 2.2, 3, 1);
  const BirdFields birdNeg = Flying(-100, -40, 8, -2.2, 1, 0);
  const std::vector<HitCase> cases = {
      {"top-left corner", bird200, 245, 150, true},
      {"bottom-right corner", bird200, 298, 200, true},
      {"top-right corner", bird200, 298, 150, true},
      {"bottom-left corner", bird200, 245, 200, true},
      {"left of the box", bird200, 244, 170, false},
      {"right of the box", bird200, 299, 170, false},
      {"above the box", bird200, 270, 149, false},
      {"below the box", bird200, 270, 201, false},
      {"diagonally outside", bird200, 244, 149, false},
      {"negative corner, top-left", birdNeg, -55, 10, true},
      {"negative corner, bottom-right", birdNeg, -2, 60, true},
      {"negative corner, left of it", birdNeg, -56, 10, false},
      {"negative corner, below it", birdNeg, -2, 61, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    birdtest::RewindBirdSounds(*tables);
    clsBird bird = NewBird();
    bird.setForTest(c.start);
    ScriptRnd({5.0 / 6});  // 2.5 -> explosion 2
    EXPECT_EQ(bird.hit(c.x, c.y), c.hits);
    // A miss must not draw, or shots that miss would shift the random sequence for everything
    // after them.
    EXPECT_EQ(TakeRndCount(), c.hits ? 1 : 0);
    ClearScriptedRnd();
    if (c.hits) {
      // Only state, frame and speedY change; position, speedX, facing and frameTimer carry over
      // into the explosion.
      BirdFields expected = c.start;
      expected.state = clsBird::kExploding;
      expected.frame = 5;
      expected.speedY = 5;
      EXPECT_EQ(bird.fields(), expected);
      EXPECT_EQ(PlayedBirdSounds(), Sounds{"explosion 2"});
    } else {
      EXPECT_EQ(bird.fields(), c.start);
      EXPECT_TRUE(PlayedBirdSounds().empty());
    }
  }
}

TEST_F(BirdTest, ExplosionSoundIndexIsRoundedHalvesToEven) {
  // The draw is multiplied by 3 here, for four sounds: 0.2 gives 0.6 and goes to 1, 0.5 gives 1.5
  // and goes to 2. Sound 3 needs a draw above 5/6, since 2.5 itself rounds down to 2.
  const std::vector<std::pair<double, Sounds>> cases = {
      {0.0, {"explosion 0"}},       {1.0 / 6, {"explosion 0"}},  // 0.5 -> 0
      {0.2, {"explosion 1"}},       {0.5, {"explosion 2"}},      // 1.5 -> 2
      {5.0 / 6, {"explosion 2"}},                                // 2.5 -> 2
      {0.9999999, {"explosion 3"}},
  };
  for (const auto& [r, played] : cases) {
    SCOPED_TRACE(r);
    birdtest::RewindBirdSounds(*tables);
    clsBird bird = NewBird();
    bird.setForTest(Flying(200, 100, 7, 2));
    ScriptRnd({r});
    ASSERT_TRUE(bird.hit(250, 160));
    EXPECT_EQ(PlayedBirdSounds(), played);
  }
}

TEST_F(BirdTest, OnlyAFlyingBirdCanBeHit) {
  const BirdFields exploding = Exploding(200, 100, 8, 5, 7, 1);
  // Both birds have the shot inside their box, so only the state can be the reason for the miss.
  // The second is idle but still has a position.
  for (BirdFields start : {exploding, BirdFields{200, 100, 8, 2, 0, 0, 0, 1}}) {
    clsBird bird = NewBird();
    bird.setForTest(start);
    ScriptRnd({0.5});
    EXPECT_FALSE(bird.hit(250, 160));
    EXPECT_EQ(TakeRndCount(), 0);
    EXPECT_EQ(bird.fields(), start);  // the explosion is not restarted
    EXPECT_TRUE(PlayedBirdSounds().empty());
    ClearScriptedRnd();
  }
}

TEST_F(BirdTest, AShotInTwoOverlappingBoxesHitsBoth) {
  clsBird lower = NewBird();
  clsBird upper = NewBird();
  lower.setForTest(Flying(200, 100, 7, 2));
  upper.setForTest(Flying(230, 120, -7, 2));
  // The boxes are 245 to 298 by 150 to 200 and 275 to 328 by 170 to 220, and (280, 180) lies in
  // both. The two draws pick different explosions, so that both show up in the list of sounds.
  ScriptRnd({0.0, 0.9999});
  int hits = 0;
  for (clsBird* b : {&lower, &upper}) hits += b->hit(280, 180) ? 1 : 0;
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(TakeRndCount(), 2);
  EXPECT_EQ(lower.state(), clsBird::kExploding);
  EXPECT_EQ(upper.state(), clsBird::kExploding);
  EXPECT_EQ(PlayedBirdSounds(), (Sounds{"explosion 0", "explosion 3"}));
}

TEST_F(BirdTest, ZeroEndsAnExplosionAtOnce) {
  clsBird bird = NewBird();
  const BirdFields start = Exploding(200, 100, 8, 5, 6, 1);
  bird.setForTest(start);
  bird.Zero();
  EXPECT_FALSE(bird.exist());
  // Zero changes the state alone; position, speed and frame stay until the next appear overwrites
  // them.
  BirdFields expected = start;
  expected.state = clsBird::kIdle;
  EXPECT_EQ(bird.fields(), expected);
  bird.move();
  EXPECT_EQ(TakeRndCount(), 0);
  EXPECT_EQ(bird.fields(), expected);
  EXPECT_TRUE(PlayedBirdSounds().empty());

  // The idle slot is free again: appear starts a fresh flight.
  ScriptRnd({0.0, 0.5, 0.0, 0.0, 0.9});
  bird.appear();
  ExpectFields(bird.fields(), {610, 160, 7, 2, 1, 0, 0, -1});
}

// --- many random moves -------------------------------------------------------------------------

TEST_F(BirdTest, ThousandsOfRandomMovesKeepTheInvariants) {
  for (uint32_t seed : {1u, 20240u, 86399u}) {
    SCOPED_TRACE(seed);
    Randomize(seed);
    sound.SetSoundOn(seed != 20240u);  // the draws must not depend on the sound switch
    // The ten birds are copies of one idle bird and share the tables and the sound switch.
    std::vector<clsBird> flock(10, NewBird());
    int moves = 0, hits = 0, calls = 0, appears = 0;
    for (int tick = 0; tick < 2000; ++tick) {
      for (auto& bird : flock) {
        // Discards the count left by the shooting chance of the bird before, whose Rnd() call is
        // also counted when no shot follows.
        TakeRndCount();
        if (!bird.exist()) {
          bird.appear();
          ASSERT_EQ(TakeRndCount(), 5);
          ++appears;
        }
        const int32_t stateBefore = bird.state();
        bird.move();
        const int drawn = TakeRndCount();
        // Three draws mean a move without a call and four a move with one, which also serves to
        // count the calls.
        ASSERT_TRUE(drawn == 3 || drawn == 4) << drawn;
        calls += drawn == 4 ? 1 : 0;
        ++moves;
        const BirdFields& b = bird.fields();
        ASSERT_NE(b.speedX, 0);
        ASSERT_GE(std::fabs(b.speedX), 7);
        ASSERT_LT(std::fabs(b.speedX), 9.8);
        ASSERT_EQ(b.facing, b.speedX > 0 ? 1 : -1);
        // A bird may be outside a bound after its move, but its speed must then point back inside.
        // The same rule is checked for all four bounds and holds for exploding birds too.
        if (b.posX < -50) {
          ASSERT_GT(b.speedX, 0);
        }
        if (b.posX > 510) {
          ASSERT_LT(b.speedX, 0);
        }
        if (b.posY < -10) {
          ASSERT_GT(b.speedY, 0);
        }
        if (b.posY > 310) {
          ASSERT_LT(b.speedY, 0);
        }
        if (b.state == clsBird::kFlying) {
          ASSERT_GE(b.frame, 0);
          ASSERT_LE(b.frame, 4);
          ASSERT_GE(std::fabs(b.speedY), 2);
          ASSERT_LT(std::fabs(b.speedY), 2.8);
        } else if (b.state == clsBird::kExploding) {
          ASSERT_GE(b.frame, 5);
          ASSERT_LE(b.frame, 9);
          ASSERT_EQ(std::fabs(b.speedY), 5);
        } else {
          // Idle birds were made to appear before the move, so a bird that is idle now must have
          // finished its explosion in this very move.
          ASSERT_EQ(stateBefore, clsBird::kExploding);
          ASSERT_EQ(b.frame, 10);
        }
        // Shoot at the middle of the box now and then; a hit draws once, a miss never.
        if (b.state == clsBird::kFlying && Rnd() < 0.01) {
          // Drops the draw that decided to shoot, so that the count after the hit holds only the
          // draw for the explosion sound.
          TakeRndCount();
          ASSERT_TRUE(
              bird.hit(static_cast<int16_t>(b.posX + 70), static_cast<int16_t>(b.posY + 75)));
          ASSERT_EQ(TakeRndCount(), 1);
          ++hits;
        }
      }
    }
    // The run really exercised calls, hits and reuse of idle birds.
    EXPECT_EQ(moves, 20000);
    // At 7 per mille, 20000 moves give about 140 calls, so the limit of 50 leaves ample room for
    // chance.
    EXPECT_GT(calls, 50);
    EXPECT_GT(hits, 50);
    EXPECT_GT(appears, 50);
  }
}

// --- draw ---------------------------------------------------------------------------------------

// A white play field with its back buffer, so that a drawn bird shows the numbers of its picture
// (blue channel) and its mask (green channel) at its corner; frames are composed on the field.
class BirdDrawTest : public BirdTest {
 protected:
  void SetUp() override {
    BirdTest::SetUp();
    QImage white(600, 400, QImage::Format_RGB32);
    white.fill(Qt::white);
    front.setPicture(white);
    buffer.setPicture(white);
    // The background file has to be in the folder before load is given its path. It is white like
    // the field, so a pixel that is not white was drawn by a bird.
    birdtest::WriteBmp(folder->path() + "/Graphics/BackGround.bmp", 600, 400, 0xFFFFFF);
    screen.load(front, buffer, toolkit::ProgramPath("\\Graphics\\BackGround.bmp"));
    screen.clearBuffer();
  }

  uint32_t Pixel(int x, int y) {
    const gdi::Surface* s = gdi::SurfaceOf(front.hDC());
    // Pixels are stored row by row; the top byte is masked off so that only the colour is
    // compared.
    return s->pixels[static_cast<size_t>(y * s->width + x)] & 0xFFFFFF;
  }
  // The picture and mask numbers drawn at (x, y), or {0, 0} for the white field.
  std::pair<int, int> DrawnAt(int x, int y) {
    const uint32_t p = Pixel(x, y);
    if (p == 0xFFFFFF) return {0, 0};
    // Undoes ColourOf, which stores the number times 8: picture 21 gives blue 168 and its mask 26
    // gives green 208. The highest number, 30, gives 240 and still fits into a byte.
    return {static_cast<int>((p & 0xFF) / 8), static_cast<int>(((p >> 8) & 0xFF) / 8)};
  }

  PictureBox front, buffer;
  GameScreen screen;
};

TEST_F(BirdDrawTest, DrawShowsThePictureOfFacingAndFrameAtThePosition) {
  // Picture numbers: BirdL 1-5, BirdR 6-10, explosion 21-25; masks: BirdL 11-15, BirdR 16-20,
  // explosion 26-30.
  struct Case {
    int32_t facing;
    int16_t frame;
    int32_t state;
    std::pair<int, int> drawn;
  };
  const std::vector<Case> cases = {
      {-1, 0, 1, {1, 11}},  {-1, 4, 1, {5, 15}},  {1, 0, 1, {6, 16}},
      {1, 3, 1, {9, 19}},   {-1, 5, 2, {21, 26}}, {1, 5, 2, {21, 26}},
      {-1, 9, 2, {25, 30}}, {1, 9, 2, {25, 30}},  {1, 9, 0, {0, 0}},  // idle: nothing drawn
  };
  clsBird bird = NewBird();
  bird.init(screen);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "facing " << c.facing << " frame " << c.frame);
    screen.clearBuffer();
    // The speed takes the sign of facing, so that the two agree as in flight. The cases show that
    // facing picks between the BirdL and BirdR pictures while flying and makes no difference to an
    // explosion.
    bird.setForTest({100, 50, c.facing * 7.0, 2, c.state, c.frame, 0, c.facing});
    bird.draw();
    EXPECT_EQ(DrawnAt(100, 50), c.drawn);
    EXPECT_EQ(DrawnAt(103, 51), c.drawn);  // the whole 4 x 2 picture at the corner
    // White just left of and above the corner shows that the picture starts exactly at the bird's
    // position.
    EXPECT_EQ(DrawnAt(99, 50), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(DrawnAt(100, 49), (std::pair<int, int>{0, 0}));
  }
  EXPECT_EQ(TakeRndCount(), 0);
}

TEST_F(BirdDrawTest, TheMoveThatEndsAnExplosionLeavesNothingToDraw) {
  clsBird bird = NewBird();
  bird.init(screen);
  // Frame 9 with frameTimer 1 is the last moment of an explosion: the next move goes to frame 10
  // and idle. The step takes the bird to (107, 55), which is the pixel read below.
  bird.setForTest(Exploding(100, 50, 7, 5, 9, 1));
  ScriptRnd(kQuietMove);
  bird.move();
  bird.draw();
  EXPECT_FALSE(bird.exist());
  EXPECT_EQ(DrawnAt(107, 55), (std::pair<int, int>{0, 0}));
}

TEST_F(BirdDrawTest, ZeroDuringAnExplosionDrawsNothing) {
  clsBird bird = NewBird();
  bird.init(screen);
  bird.setForTest(Exploding(100, 50, 7, 5, 7, 0));
  bird.draw();
  // Drawing once before Zero proves that this bird would be visible: frame 7 is the third
  // explosion picture, number 23, with mask 28.
  EXPECT_EQ(DrawnAt(100, 50), (std::pair<int, int>{23, 28}));
  screen.clearBuffer();
  bird.Zero();
  bird.draw();
  EXPECT_EQ(DrawnAt(100, 50), (std::pair<int, int>{0, 0}));
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <QTime>
#include <cmath>
#include <vector>

namespace {

// Checks the draws of Rnd, alone and with a script put in front of them, and the clock reading of
// SecondsSinceMidnight. The generator, the script and the draw counter are shared by the whole
// process, so the fixture clears the script and the counter before each test. Tests that compare
// generated values call Randomize first, and repeat the seed to replay a sequence.
class RandomSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearScriptedRnd();
    TakeRndCount();
  }
  void TearDown() override { ClearScriptedRnd(); }

  static std::vector<double> Draw(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(Rnd());
    return v;
  }
};

TEST_F(RandomSourceTest, TheSameSeedGivesTheSameDrawsAndOtherSeedsDiffer) {
  Randomize(12345);
  const auto first = Draw(50);
  Randomize(12345);
  EXPECT_EQ(Draw(50), first);
  Randomize(12346);
  EXPECT_NE(Draw(50), first);
}

TEST_F(RandomSourceTest, DrawsAreUniformInZeroToOne) {
  Randomize(7);
  const int n = 200000;
  std::vector<int> tenths(10, 0);
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double r = Rnd();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    sum += r;
    // The assertion that r is below 1 keeps this index at 9 or less.
    tenths[static_cast<size_t>(r * 10)]++;
  }
  EXPECT_NEAR(sum / n, 0.5, 0.005);
  // Each tenth should hold 20000 draws, give or take 2000.
  for (int count : tenths) EXPECT_NEAR(count, n / 10, n / 100);
}

TEST_F(RandomSourceTest, ScriptedDrawsComeFirstAndLeaveTheGeneratorWhereItWas) {
  Randomize(99);
  const auto unscripted = Draw(3);
  Randomize(99);
  ScriptRnd({0.25, 0.0});
  ScriptRnd({0.75});  // appended after the first script
  // The three generated values match the unscripted run from its start, so scripted draws use up
  // none of them.
  EXPECT_EQ(Draw(6),
            (std::vector<double>{0.25, 0.0, 0.75, unscripted[0], unscripted[1], unscripted[2]}));
}

TEST_F(RandomSourceTest, ClearedScriptIsNotReturned) {
  Randomize(5);
  const double next = Rnd();
  Randomize(5);
  ScriptRnd({0.125, 0.5});
  ClearScriptedRnd();
  EXPECT_EQ(Rnd(), next);
}

TEST_F(RandomSourceTest, TakeRndCountCountsEveryDrawSinceTheLastCall) {
  ScriptRnd({0.1, 0.2});
  Draw(5);  // two scripted, three generated
  EXPECT_EQ(TakeRndCount(), 5);
  EXPECT_EQ(TakeRndCount(), 0);
}

TEST_F(RandomSourceTest, SecondsSinceMidnightIsTheLocalTimeOfDay) {
  const int before = QTime::currentTime().msecsSinceStartOfDay() / 1000;
  const int s = static_cast<int>(SecondsSinceMidnight());
  const int after = QTime::currentTime().msecsSinceStartOfDay() / 1000;
  // After midnight the count restarts at 0, so the bounds would no longer enclose the reading.
  if (after < before) GTEST_SKIP() << "midnight passed during the test";
  EXPECT_GE(s, before);
  EXPECT_LE(s, after);
}

}  // namespace

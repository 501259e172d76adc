// SPDX-License-Identifier: GPL-3.0-or-later
#include "birds/RandomPercent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Random.h"

namespace {

// Feeds scripted draws to RandomPercent and compares the result with the draw times 100 plus 1,
// checking that one draw is used. Scripts and the draw count outlive a test, so SetUp clears both
// and TearDown drops unused draws.
class RandomPercentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearScriptedRnd();
    TakeRndCount();
  }
  void TearDown() override { ClearScriptedRnd(); }
};

TEST_F(RandomPercentTest, RandomPercentIsOneDrawTimesHundredPlusOneUnrounded) {
  struct Case {
    double r;
    double percent;
  };
  // 0.00390625 is 1/256; its result 0.390625 + 1 shows that nothing is rounded.
  const std::vector<Case> cases = {
      {0.0, 1.0}, {0.5, 51.0}, {0.125, 13.5}, {0.00390625, 1.390625}, {0.49, 50.0}};
  for (const auto& c : cases) {
    ScriptRnd({c.r});
    EXPECT_EQ(RandomPercent(), c.percent) << c.r;
    EXPECT_EQ(TakeRndCount(), 1);
  }
  // The largest draw stays below 101.
  ScriptRnd({std::nextafter(1.0, 0.0)});
  EXPECT_LT(RandomPercent(), 101.0);
  // Just below 0.49 is below 50; 0.49 itself is not.
  ScriptRnd({0.4899999, 0.49});
  EXPECT_LT(RandomPercent(), 50);
  EXPECT_FALSE(RandomPercent() < 50);
}

}  // namespace

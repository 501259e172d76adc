// SPDX-License-Identifier: GPL-3.0-or-later
// Twips to pixels at a logical density: each value rounds to the nearest pixel, halves to even.

#include "platform/Twips.h"

#include <gtest/gtest.h>

TEST(Twips, ToPixelsRoundsHalvesToEven) {
  struct Case {
    double twips;
    int dpi;
    int pixels;
  };
  // At 48 dpi one pixel is 30 twips, so 15, 45 and 75 twips are exact halves.
  const Case cases[] = {
      {0, 96, 0},       {1440, 96, 96}, {15, 96, 1},        {15, 48, 0},       {45, 48, 2},
      {75, 48, 2},      {16, 48, 1},    {14, 48, 0},        {4308, 110, 329},  {7272, 144, 727},
      {5976, 120, 498}, {-45, 48, -2},  {9000.0, 110, 688}, {8999.5, 96, 600},
  };
  for (const Case& c : cases)
    EXPECT_EQ(units::TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
}

TEST(Twips, PerPixelIsTheInchOverTheDensity) {
  EXPECT_DOUBLE_EQ(units::TwipsPerPixel(96), 15.0);
  EXPECT_DOUBLE_EQ(units::TwipsPerPixel(120), 12.0);
  EXPECT_DOUBLE_EQ(units::TwipsPerPixel(192), 7.5);
}

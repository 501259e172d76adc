// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks that a test gives back every drawing context and bitmap it created: made first in a
// fixture, it counts them before the test and compares when the fixture goes, after the test's own
// objects have gone.

#include <gtest/gtest.h>

#include "platform/gdiSurfaces.h"

class HandleCheck {
 public:
  HandleCheck() : mDCs(gdi::LiveDCs()), mBitmaps(gdi::LiveBitmaps()) {}
  ~HandleCheck() {
    EXPECT_EQ(gdi::LiveDCs(), mDCs) << "drawing contexts left behind";
    EXPECT_EQ(gdi::LiveBitmaps(), mBitmaps) << "bitmaps left behind";
  }
  HandleCheck(const HandleCheck&) = delete;
  HandleCheck& operator=(const HandleCheck&) = delete;

  int dcs() const { return mDCs; }
  int bitmaps() const { return mBitmaps; }

 private:
  const int mDCs;
  const int mBitmaps;
};

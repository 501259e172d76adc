// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window layouts are designed in twips (1/1440 inch); the screen's logical density in dots per
// inch turns them into pixels.

#include <cmath>

namespace units {

inline constexpr double kTwipsPerInch = 1440.0;

// Rounded to the nearest pixel with halves to even, as every position of the game is. The product
// of whole twips and a whole density is exact in a double, so a half stays exactly a half.
inline int TwipsToPixels(double twips, int logicalDpi) {
  return static_cast<int>(std::nearbyint(twips * logicalDpi / kTwipsPerInch));
}

inline double TwipsPerPixel(int logicalDpi) {
  return kTwipsPerInch / logicalDpi;
}

}  // namespace units

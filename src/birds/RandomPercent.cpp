// SPDX-License-Identifier: GPL-3.0-or-later
#include "birds/RandomPercent.h"

#include "platform/Random.h"

double RandomPercent() {
  // The 1 shifts thresholds: "below 50" holds only for draws under 0.49.
  return Rnd() * 100 + 1;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The percentage draw behind the birds' choices of side and direction.

// r x 100 + 1 as a double, not rounded: 1 <= value < 101, one draw of Rnd().
double RandomPercent();

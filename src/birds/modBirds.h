// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pictures and sounds that every bird shares, loaded once by LoadBirds. The game owns the
// tables; each bird is given them.

#include <array>
#include <memory>

#include "graphics/MemoryDC.h"
#include "sound/Sound.h"

class modBirds {
 public:
  // At density 2 (a field composed at twice the density) every picture's twice-sized twin is
  // loaded as well.
  void LoadBirds(int density = 1);
  // Frees every table entry, while the drawing layer that the pictures live in still exists.
  void UnloadBirds();

  // Entries 0-4 the flight pictures, 5-9 the explosion; entry 10 stays empty.
  std::array<std::unique_ptr<MemoryDC>, 11> leftFrames;
  std::array<std::unique_ptr<MemoryDC>, 11> rightFrames;
  std::array<std::unique_ptr<MemoryDC>, 11> leftMasks;
  std::array<std::unique_ptr<MemoryDC>, 11> rightMasks;
  // Calls 0-6 and explosions 0-3; the last entry of each stays empty.
  std::array<std::unique_ptr<Sound>, 8> birdSounds;
  std::array<std::unique_ptr<Sound>, 5> explosionSounds;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One sound effect of the game: owns one slot of the sound table.

#include <cstdint>
#include <string>

class Sound {
 public:
  // name is below the program's folder and begins with a backslash ("\Sounds\GUN_Fire.wav").
  void load(const std::string& name);
  void play();
  void StopSound();

  int16_t slot() const { return mSlot; }

 private:
  int16_t mSlot = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound switch: every sound of the game is played and stopped through PlaySnd and StopSnd,
// which do nothing while the switch is off. The game owns one; the birds are given it.

class Sound;

class modSound {
 public:
  void PlaySnd(Sound& snd) const;
  void StopSnd(Sound& snd) const;
  void SetSoundOn(bool onOff);
  bool SoundIsOn() const { return soundOn; }

 private:
  bool soundOn = false;  // off as the program starts
};

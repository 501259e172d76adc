// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The global sound switch: every sound of the game is played and stopped through PlaySnd and
// StopSnd, which do nothing while the switch is off.

class Sound;

extern bool soundOn;

void PlaySnd(Sound& snd);
void StopSnd(Sound& snd);
void SetSoundOn(bool onOff);
// The switch as the program starts: off.
void ResetSoundSwitch();

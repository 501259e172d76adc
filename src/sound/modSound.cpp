// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/modSound.h"

#include "sound/Sound.h"

bool soundOn = false;

void PlaySnd(Sound& snd) {
  if (soundOn) snd.play();
}

void StopSnd(Sound& snd) {
  if (soundOn) snd.StopSound();
}

// Only the switch changes: what sounds plays on, and nothing starts.
void SetSoundOn(bool onOff) {
  soundOn = onOff;
}

void ResetSoundSwitch() {
  soundOn = false;
}

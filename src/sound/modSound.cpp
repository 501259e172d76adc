// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/modSound.h"

#include "sound/Sound.h"

void modSound::PlaySnd(Sound& snd) const {
  if (soundOn) snd.play();
}

void modSound::StopSnd(Sound& snd) const {
  if (soundOn) snd.StopSound();
}

// Only the switch changes: what sounds plays on, and nothing starts.
void modSound::SetSoundOn(bool onOff) {
  soundOn = onOff;
}

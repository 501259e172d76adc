// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/Sound.h"

#include "sound/DSound.h"

void Sound::load(const std::string& name) {
  // Every sound of the game comes from a file, plays once per play and asks for no controls and
  // no stop notification (so no window is needed to receive one). A file that fails still takes
  // its slot, so this sound never plays another one's slot in its place.
  mSlot = LoadSoundSlot(name, /*fromFile=*/true, /*fromResource=*/false, /*notifyStop=*/false,
                        /*ctrlFrequency=*/false, /*ctrlPan=*/false, /*ctrlVolume=*/false,
                        /*looping=*/false, /*eventSink=*/nullptr);
}

void Sound::play() {
  PlaySoundSlot(mSlot);
}

void Sound::StopSound() {
  StopSoundSlot(mSlot);
}

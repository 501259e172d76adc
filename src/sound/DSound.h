// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound table: numbered slots, each holding one sound loaded from a wave file, played and
// stopped by number on the sound device.

#include <cstdint>
#include <string>
#include <vector>

class QObject;

namespace audio {
struct Chunk;
}

// A slot's status, set by the last operation on it: free, loaded and not yet touched, played,
// stopped.
inline constexpr const char* kSlotEmpty = "empty";
inline constexpr const char* kSlotLoaded = "Stopped";
inline constexpr const char* kSlotPlaying = "playing";
inline constexpr const char* kSlotStopped = "stopped";

struct SoundSlot {
  audio::Chunk* buffer = nullptr;  // owned; freed by UnloadSoundSlot
  std::string status;              // one of the kSlot statuses above
  int32_t eventHandle = 0;
  bool ctrlVolume = false;
  bool ctrlFrequency = false;
  bool ctrlPan = false;
  bool looping = false;
  bool notifyStop = false;
  std::string soundFile;
  bool fromFile = false;
  bool fromResource = false;
  bool free = false;
};

// The table itself, numbered from 0; it grows by one slot per load when no slot is free. Only the
// functions below change it; everything else reads it through this view.
extern const std::vector<SoundSlot>& soundSlots;

// Opens the sound device and makes the table with the free slot 0. On failure shows "Unable to
// initialize DirectSound." and returns false: the program must then end at once.
bool InitDSound(int32_t hWnd);

// Takes the lowest free slot (or a new one at the end) and loads the sound into it. A file that
// cannot be loaded leaves the slot taken, "Stopped", with its file name and no buffer, and is
// remembered for ReportFailedSounds.
int16_t LoadSoundSlot(const std::string& soundFile, bool fromFile, bool fromResource,
                      bool notifyStop, bool ctrlFrequency, bool ctrlPan, bool ctrlVolume,
                      bool looping, QObject* eventSink);
// Play starts the slot's sound from its beginning, cutting it off if it still sounds; Stop
// silences it. Both set the status, also on a slot whose sound failed to load (which stays silent).
// A free slot, or a number the table does not have, is left alone.
void PlaySoundSlot(int16_t slot);
void StopSoundSlot(int16_t slot);
// Frees the slot's sound (silencing it) and makes the slot free again.
void UnloadSoundSlot(int16_t slot);
// Unloads every slot; the table keeps its length and the device stays open.
void ReleaseAllSounds();

// Frees every slot's sound and forgets the table and the failed sounds: the state before the first
// InitDSound, which the tests start from.
void ResetSoundTable();

// TEST ONLY: sets every taken slot's status back to kSlotLoaded, so that a test sees which sounds
// it played itself. The game never calls it.
void MarkSoundSlotsUntouched();

// Shows one message box naming every sound file that could not be loaded since the last report,
// if any, and forgets them. The game calls it once when start-up has finished.
void ReportFailedSounds();

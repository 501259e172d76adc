// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/DSound.h"

#include <QString>
#include <QtGlobal>

#include "platform/ProgramFolder.h"
#include "platform/audio.h"
#include "platform/toolkit.h"

namespace {

std::vector<SoundSlot> slotTable;

// Sounds that could not be loaded since the last report, each as "full path: reason".
std::vector<std::string> failedSounds;

// The slot a caller may play or stop: callers pass only numbers that LoadSoundSlot gave out, but
// an unknown number is treated as a free slot rather than read past the table.
SoundSlot* loadedSlot(int16_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= slotTable.size()) return nullptr;
  SoundSlot& s = slotTable[static_cast<size_t>(slot)];
  return s.free ? nullptr : &s;
}

SoundSlot freeSlot() {
  SoundSlot s;
  s.free = true;
  s.status = kSlotEmpty;
  return s;
}

}  // namespace

const std::vector<SoundSlot>& soundSlots = slotTable;

bool InitDSound(int32_t /*hWnd*/) {
  // An SDL device belongs to the process, not to a window, so the window's handle has no use.
  std::string error;
  if (!audio::OpenDevice(&error)) {
    qWarning("Sound device: %s", error.c_str());
    toolkit::MsgBox(QStringLiteral("Unable to initialize DirectSound."), toolkit::vbOKOnly);
    return false;
  }
  // A table made again drops the sounds of the one before, as releasing their buffers would.
  for (SoundSlot& s : slotTable) audio::FreeChunk(s.buffer);
  slotTable.assign(1, freeSlot());
  failedSounds.clear();
  return true;
}

int16_t LoadSoundSlot(const std::string& soundFile, bool fromFile, bool fromResource,
                      bool notifyStop, bool ctrlFrequency, bool ctrlPan, bool ctrlVolume,
                      bool looping, QObject* /*eventSink*/) {
  size_t index = 0;
  while (index < slotTable.size() && !slotTable[index].free) ++index;
  if (index == slotTable.size()) slotTable.emplace_back();
  SoundSlot& s = slotTable[index];

  s.free = false;
  s.fromFile = fromFile;
  s.fromResource = fromResource;
  s.soundFile = soundFile;
  s.status = kSlotLoaded;
  s.notifyStop = notifyStop;
  s.ctrlFrequency = ctrlFrequency;
  s.looping = looping;
  s.ctrlPan = ctrlPan;
  s.ctrlVolume = ctrlVolume;

  // The table's wave format (PCM, 2 channels, 22050 Hz, 16 bits) is only a description: SDL
  // converts every sound to the device's format as it loads it. Volume, frequency and pan controls
  // are never used, and no stop notification is ever asked for, so none is made (eventHandle stays
  // 0).
  if (fromFile) {
    const std::string path = toolkit::ProgramPath(soundFile);
    std::string error;
    s.buffer = audio::LoadWav(path, &error);
    if (!s.buffer) failedSounds.push_back(path + ": " + error);
  } else if (fromResource) {
    failedSounds.push_back(soundFile + ": the program carries no sound resources");
  }
  // One channel per slot, channel number = slot number, made now so that playing never allocates.
  audio::EnsureChannels(static_cast<int>(slotTable.size()));
  return static_cast<int16_t>(index);
}

void PlaySoundSlot(int16_t slot) {
  SoundSlot* s = loadedSlot(slot);
  if (!s) return;
  // A slot whose sound could not be loaded has nothing to play; it still records the play.
  if (s->buffer) {
    std::string error;
    if (!audio::Play(slot, s->buffer, s->looping, &error))
      qWarning("Sound %s: %s", s->soundFile.c_str(), error.c_str());
  }
  s->status = kSlotPlaying;
}

void StopSoundSlot(int16_t slot) {
  SoundSlot* s = loadedSlot(slot);
  if (!s) return;
  // A halted channel holds no position: the next play starts from the first sample.
  if (s->buffer) audio::Halt(slot);
  s->status = kSlotStopped;
}

void UnloadSoundSlot(int16_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= slotTable.size()) return;
  SoundSlot& s = slotTable[static_cast<size_t>(slot)];
  audio::FreeChunk(s.buffer);
  s = freeSlot();
}

void ReleaseAllSounds() {
  for (size_t i = 0; i < slotTable.size(); ++i) UnloadSoundSlot(static_cast<int16_t>(i));
}

void ResetSoundTable() {
  for (SoundSlot& s : slotTable) audio::FreeChunk(s.buffer);
  slotTable.clear();
  failedSounds.clear();
}

void MarkSoundSlotsUntouched() {
  for (SoundSlot& s : slotTable)
    if (!s.free) s.status = kSlotLoaded;
}

void ReportFailedSounds() {
  if (failedSounds.empty()) return;
  QString text =
      QStringLiteral("These sounds could not be loaded; the game plays on without them:");
  for (const std::string& line : failedSounds)
    text += QLatin1Char('\n') + QString::fromStdString(line);
  failedSounds.clear();
  toolkit::MsgBox(text, toolkit::vbExclamation);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test helpers for the birds: a private program folder with small generated pictures and sounds,
// the sound table started once, and which of the birds' sounds were played.

#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "birds/modBirds.h"
#include "platform/BmpBytes.h"
#include "platform/ProgramFolder.h"
#include "sound/DSound.h"
#include "sound/WaveFiles.h"
#include "sound/modSound.h"

namespace birdtest {

// Writes a 24-bit picture filled with one colour (0xRRGGBB).
inline void WriteBmp(const std::string& path, int width, int height, uint32_t colour) {
  const std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height),
                                     colour);
  bmp::write(path, bmp::encode(bmp::truecolour(width, height, 24, false, pixels)));
}

// Writes a short silent 16-bit stereo PCM wave file at 22050 Hz.
inline void WriteWav(const std::string& path) {
  const std::vector<uint8_t> bytes =
      wavefiles::WaveBytes(std::vector<int16_t>(2 * 64, 0), {.frequency = 22050});
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The 30 picture files of the birds, each with its own number 1..30 that the generated file
// carries in its colour: flight pictures in the blue channel, masks in the green channel, so that
// a masked draw onto white shows both numbers in one pixel.
struct PictureFile {
  std::string name;
  int id;
  bool mask;
};

inline std::vector<PictureFile> BirdPictureFiles() {
  std::vector<PictureFile> files;
  int id = 1;
  for (const char* kind : {"L", "R"}) {
    for (int n = 1; n <= 5; ++n)
      files.push_back({std::string("Bird") + kind + std::to_string(n) + ".bmp", id++, false});
  }
  for (const char* kind : {"L", "R"}) {
    for (int n = 1; n <= 5; ++n)
      files.push_back({std::string("Bird") + kind + std::to_string(n) + "mask.bmp", id++, true});
  }
  for (int n = 1; n <= 5; ++n)
    files.push_back({"explosion" + std::to_string(n) + ".bmp", id++, false});
  for (int n = 1; n <= 5; ++n)
    files.push_back({"explosion" + std::to_string(n) + "mask.bmp", id++, true});
  return files;
}

inline uint32_t ColourOf(const PictureFile& file) {
  const uint32_t level = static_cast<uint32_t>(file.id) * 8;
  return file.mask ? (level << 8) : level;
}

inline std::vector<std::string> BirdSoundFiles() {
  std::vector<std::string> names;
  for (int n = 1; n <= 7; ++n) names.push_back("Bird" + std::to_string(n) + ".wav");
  for (int n = 1; n <= 4; ++n) names.push_back("Explosion" + std::to_string(n) + ".wav");
  return names;
}

// A program folder of its own for a test, set as the program's folder while it lives.
class ProgramFolder {
 public:
  // With files, Graphics/ gets the 30 bird pictures (4 x 2 pixels, one colour each) and Sounds/
  // the 11 bird sounds; without, both folders stay empty.
  explicit ProgramFolder(bool withFiles) {
    const std::string root = mDir.path().toStdString();
    QDir(mDir.path()).mkdir(QStringLiteral("Graphics"));
    QDir(mDir.path()).mkdir(QStringLiteral("Sounds"));
    if (withFiles) {
      for (const auto& file : BirdPictureFiles())
        WriteBmp(root + "/Graphics/" + file.name, 4, 2, ColourOf(file));
      for (const auto& name : BirdSoundFiles()) WriteWav(root + "/Sounds/" + name);
    }
    toolkit::SetProgramFolder(root);
  }
  ~ProgramFolder() { toolkit::SetProgramFolder(""); }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  std::string path() const { return mDir.path().toStdString(); }

 private:
  QTemporaryDir mDir;
};

// The sound table is started once per test program, on no window.
inline void StartSoundTable() {
  static const bool started = InitDSound(0);
  (void)started;
}

// Marks every bird sound as not playing, so that a following action shows what it played.
inline void RewindBirdSounds(const modBirds& tables) {
  for (const auto& s : tables.birdSounds)
    if (s) StopSoundSlot(s->slot());
  for (const auto& s : tables.explosionSounds)
    if (s) StopSoundSlot(s->slot());
}

// The bird sounds played since the last RewindBirdSounds, as "call k" and "explosion k" (table
// indexes), in table order.
inline std::vector<std::string> PlayedBirdSounds(const modBirds& tables) {
  const auto& calls = tables.birdSounds;
  const auto& explosions = tables.explosionSounds;
  std::vector<std::string> played;
  for (size_t k = 0; k < calls.size(); ++k)
    if (calls[k] && soundSlots.at(static_cast<size_t>(calls[k]->slot())).status == kSlotPlaying)
      played.push_back("call " + std::to_string(k));
  for (size_t k = 0; k < explosions.size(); ++k)
    if (explosions[k] &&
        soundSlots.at(static_cast<size_t>(explosions[k]->slot())).status == kSlotPlaying)
      played.push_back("explosion " + std::to_string(k));
  return played;
}

}  // namespace birdtest

// SPDX-License-Identifier: GPL-3.0-or-later
#include "birds/modBirds.h"

#include <string>

#include "platform/ProgramFolder.h"

namespace {

// Every bird and explosion picture and mask is drawn at this size, whatever the file's size.
constexpr int16_t kPictureWidth = 140;
constexpr int16_t kPictureHeight = 148;

constexpr size_t kFlightPictures = 5;
constexpr size_t kExplosionPictures = 5;
constexpr size_t kBirdCalls = 7;
constexpr size_t kExplosionSounds = 4;

// Each object is created and stored in its entry before it is loaded, so a failed load still
// leaves an object in the entry.
void storeAndLoad(std::unique_ptr<Sound>& entry, const std::string& name) {
  entry = std::make_unique<Sound>();
  entry->load(name);
}

// Each picture is drawn with its mask of the same facing and place: a pair drawn from its twins
// lets go of its pictures at their own size before the next entry loads.
void releasePictures1x(modBirds& tables, size_t i) {
  MemoryDC::ReleasePictures1x(*tables.leftFrames[i], *tables.leftMasks[i]);
  MemoryDC::ReleasePictures1x(*tables.rightFrames[i], *tables.rightMasks[i]);
}

}  // namespace

void modBirds::LoadBirds(int density) {
  // All four pictures of an entry are created and stored first, then loaded.
  for (size_t i = 0; i < kFlightPictures; ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string stem = toolkit::ProgramPath("\\Graphics\\Bird");
    leftFrames[i] = std::make_unique<MemoryDC>();
    rightFrames[i] = std::make_unique<MemoryDC>();
    leftMasks[i] = std::make_unique<MemoryDC>();
    rightMasks[i] = std::make_unique<MemoryDC>();
    leftFrames[i]->load(stem + "L" + n + ".bmp", kPictureWidth, kPictureHeight, density);
    rightFrames[i]->load(stem + "R" + n + ".bmp", kPictureWidth, kPictureHeight, density);
    leftMasks[i]->load(stem + "L" + n + "mask.bmp", kPictureWidth, kPictureHeight, density);
    rightMasks[i]->load(stem + "R" + n + "mask.bmp", kPictureWidth, kPictureHeight, density);
    releasePictures1x(*this, i);
  }
  // The explosion is the same for both facings, but each facing has its own objects: every file
  // is loaded twice (and a missing one is reported twice).
  for (size_t i = kFlightPictures; i < kFlightPictures + kExplosionPictures; ++i) {
    const std::string n = std::to_string(i - kFlightPictures + 1);
    const std::string stem = toolkit::ProgramPath("\\Graphics\\explosion");
    leftFrames[i] = std::make_unique<MemoryDC>();
    rightFrames[i] = std::make_unique<MemoryDC>();
    leftMasks[i] = std::make_unique<MemoryDC>();
    rightMasks[i] = std::make_unique<MemoryDC>();
    leftFrames[i]->load(stem + n + ".bmp", kPictureWidth, kPictureHeight, density);
    rightFrames[i]->load(stem + n + ".bmp", kPictureWidth, kPictureHeight, density);
    leftMasks[i]->load(stem + n + "mask.bmp", kPictureWidth, kPictureHeight, density);
    rightMasks[i]->load(stem + n + "mask.bmp", kPictureWidth, kPictureHeight, density);
    releasePictures1x(*this, i);
  }
  // Sound names stay relative to the program's folder: the sound table puts the folder in front.
  for (size_t i = 0; i < kBirdCalls; ++i)
    storeAndLoad(birdSounds[i], "\\Sounds\\Bird" + std::to_string(i + 1) + ".wav");
  for (size_t i = 0; i < kExplosionSounds; ++i)
    storeAndLoad(explosionSounds[i], "\\Sounds\\Explosion" + std::to_string(i + 1) + ".wav");
}

void modBirds::UnloadBirds() {
  for (auto* table : {&leftFrames, &rightFrames, &leftMasks, &rightMasks})
    for (auto& picture : *table) picture.reset();
  for (auto& sound : birdSounds) sound.reset();
  for (auto& sound : explosionSounds) sound.reset();
}

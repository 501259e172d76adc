// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One picture loaded from a bitmap file into a memory device context, with the size at which the
// game draws it.

#include <cstdint>
#include <string>

class MemoryDC {
 public:
  MemoryDC() = default;
  ~MemoryDC();  // the end of the object deletes its device context
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;

  // Up to 101 attempts to load the file; one "Failure in creating dc" message if all fail. A
  // loaded object keeps its picture and only takes the new sizes.
  void load(const std::string& fileName, int16_t Xsize, int16_t Ysize);
  // The same at a field composed at twice the density (density 2): once the picture has loaded,
  // its twice-sized twin ("BirdL1@2x.bmp" beside "BirdL1.bmp") is tried once, silently, and kept
  // only at exactly twice the picture's size.
  void load(const std::string& fileName, int16_t Xsize, int16_t Ysize, int density);

  // The picture at its own size, or 0 once it was let go for its twin (ReleasePicture1x).
  int32_t HDC() const { return mHDC; }
  int32_t Xsize() const { return mXsize; }
  int32_t Ysize() const { return mYsize; }
  // The twice-sized picture, or 0 when there is none.
  int32_t HDC2x() const { return mHDC2x; }
  // The picture's own width and height (its twin's halves once the picture was let go); false
  // when nothing is loaded.
  bool PictureSize(int* width, int* height) const;

  // Whether a sprite and its mask are drawn from their twins: when both have one.
  static bool TwinsDrawn(const MemoryDC& sprite, const MemoryDC& mask) {
    return sprite.HDC2x() > 0 && mask.HDC2x() > 0;
  }
  // Lets go of the picture at its own size when a twin is kept, for a picture only ever drawn
  // from its twin; a later load keeps the twin and reads no file.
  void ReleasePicture1x();
  // The same for a sprite and its mask, when both are drawn from their twins.
  static void ReleasePictures1x(MemoryDC& sprite, MemoryDC& mask);

  // A new device context holding the file's picture, or 0. Does not touch the fields.
  int32_t GenerateDC(const std::string& fileName);

 private:
  int32_t DestroyDC(int32_t dc);

  int32_t mHDC = 0;
  int16_t mXsize = 0;
  int16_t mYsize = 0;
  int32_t mHDC2x = 0;
};

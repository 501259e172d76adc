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

  int32_t HDC() const { return mHDC; }
  int32_t Xsize() const { return mXsize; }
  int32_t Ysize() const { return mYsize; }
  // The twice-sized picture, or 0 when there is none.
  int32_t HDC2x() const { return mHDC2x; }

  // A new device context holding the file's picture, or 0. Does not touch the fields.
  int32_t GenerateDC(const std::string& fileName);

 private:
  int32_t DestroyDC(int32_t dc);

  int32_t mHDC = 0;
  int16_t mXsize = 0;
  int16_t mYsize = 0;
  int32_t mHDC2x = 0;
};

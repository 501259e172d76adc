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

  int32_t HDC() const { return mHDC; }
  int32_t Xsize() const { return mXsize; }
  int32_t Ysize() const { return mYsize; }

  // A new device context holding the file's picture, or 0. Does not touch the fields.
  int32_t GenerateDC(const std::string& fileName);

 private:
  int32_t DestroyDC(int32_t dc);

  int32_t mHDC = 0;
  int16_t mXsize = 0;
  int16_t mYsize = 0;
};

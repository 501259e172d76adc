// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphics/MemoryDC.h"

#include "platform/gdiBitmapFile.h"
#include "platform/gdiSurfaces.h"
#include "platform/toolkit.h"

namespace {
// A load tries the file once and then up to a hundred times more.
constexpr int kLastAttempt = 100;

// "BirdL1.bmp" -> "BirdL1@2x.bmp"; a name without an extension gets the suffix at its end.
std::string DoubleSizeName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const size_t dot = fileName.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::string name = fileName;
  name.insert(hasExtension ? dot : name.size(), "@2x");
  return name;
}
}  // namespace

MemoryDC::~MemoryDC() {
  DestroyDC(mHDC2x);
  DestroyDC(mHDC);
}

void MemoryDC::load(const std::string& fileName, int16_t Xsize, int16_t Ysize, int density) {
  const bool hadPicture = mHDC > 0 || mHDC2x > 0;
  load(fileName, Xsize, Ysize);
  if (density < 2 || hadPicture || !(mHDC > 0)) return;
  mHDC2x = GenerateDC(DoubleSizeName(fileName));
  // Only the sizes are looked at: both pictures keep their lean form and their sharing.
  int width = 0, height = 0, twiceWidth = 0, twiceHeight = 0;
  if (gdi::SurfaceSize(mHDC, &width, &height) &&
      gdi::SurfaceSize(mHDC2x, &twiceWidth, &twiceHeight) && twiceWidth == 2 * width &&
      twiceHeight == 2 * height)
    return;
  DestroyDC(mHDC2x);
  mHDC2x = 0;
}

void MemoryDC::load(const std::string& fileName, int16_t Xsize, int16_t Ysize) {
  mXsize = Xsize;
  mYsize = Ysize;
  // An object that already holds a picture (or only its twin) keeps it and reads no file.
  if (mHDC2x > 0) return;
  for (int attempt = 0; attempt <= kLastAttempt && !(mHDC > 0); ++attempt)
    mHDC = GenerateDC(fileName);
  if (!(mHDC > 0)) toolkit::MsgBox(QStringLiteral("Failure in creating dc"), toolkit::vbOKOnly);
}

bool MemoryDC::PictureSize(int* width, int* height) const {
  if (mHDC > 0) return gdi::SurfaceSize(mHDC, width, height);
  // A twin is kept only at exactly twice the picture's size.
  if (!(mHDC2x > 0) || !gdi::SurfaceSize(mHDC2x, width, height)) return false;
  *width /= 2;
  *height /= 2;
  return true;
}

void MemoryDC::ReleasePicture1x() {
  if (!(mHDC2x > 0)) return;
  DestroyDC(mHDC);
  mHDC = 0;
}

void MemoryDC::ReleasePictures1x(MemoryDC& sprite, MemoryDC& mask) {
  if (!TwinsDrawn(sprite, mask)) return;
  sprite.ReleasePicture1x();
  mask.ReleasePicture1x();
}

int32_t MemoryDC::GenerateDC(const std::string& fileName) {
  const gdi::HDC dc = gdi::CreateCompatibleDC(0);
  if (dc < 1) return 0;
  // The file's own size (never scaled), as a device-independent picture; nothing draws into it,
  // so a mask may be held in one bit a pixel.
  const gdi::HBITMAP picture = gdi::LoadImage(fileName, gdi::PictureForm::kSmallest);
  if (picture == 0) {
    gdi::DeleteDC(dc);
    return 0;
  }
  gdi::SelectObject(dc, picture);
  // The context keeps the picture alive; it is freed together with the context.
  gdi::DeleteObject(picture);
  return dc;
}

int32_t MemoryDC::DestroyDC(int32_t dc) {
  if (dc < 1) return 0;
  return gdi::DeleteDC(dc);
}

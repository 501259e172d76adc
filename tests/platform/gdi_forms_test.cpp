// SPDX-License-Identifier: GPL-3.0-or-later
// The lean forms of a loaded picture: one bit a pixel for a black and white one, and pixels
// shared by two loads of the same file. Whatever the form, every transfer gives what the 32-bit
// picture gives, bit for bit, and drawing into a picture never changes another.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/BmpBytes.h"
#include "platform/gdi.h"

namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// A device context holding one bitmap, both freed at the end.
struct Picture {
  gdi::HDC dc = gdi::CreateCompatibleDC(0);
  explicit Picture(gdi::HBITMAP bitmap) {
    gdi::SelectObject(dc, bitmap);
    gdi::DeleteObject(bitmap);
  }
  ~Picture() { gdi::DeleteDC(dc); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  std::vector<uint32_t> pixels() const { return gdi::SurfaceOf(dc)->pixels; }
};

// A destination whose pixels differ everywhere, opaque as every surface is, with a few that hold
// a stray top byte so that AND and OR show they keep every bit.
std::vector<uint32_t> busyPixels(int width, int height) {
  std::vector<uint32_t> out;
  for (int i = 0; i < width * height; ++i)
    out.push_back((i % 11 == 0 ? 0x7F000000u : 0xFF000000u) |
                  (0x9E3779u * static_cast<uint32_t>(i + 1) & 0xFFFFFF));
  return out;
}

// 21 x 6 (rows that end inside a byte): whole bytes of white, of black, and mixed ones.
std::vector<uint32_t> maskPixels() {
  std::vector<uint32_t> out;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 21; ++x)
      out.push_back(y < 2   ? kWhite
                    : y < 4 ? ((x * 7 + y) % 3 ? kWhite : kBlack)
                            : (x < 16 ? kBlack : kWhite));
  return out;
}

class PictureForms : public ::testing::Test {
 protected:
  std::string save(const std::string& name, int width, int height,
                   const std::vector<uint32_t>& rgb) const {
    const std::string path = QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    bmp::write(path, bmp::encode(bmp::truecolour(width, height, 24, false, rgb)));
    return path;
  }
  // What loading the file once more adds to the pixels held.
  static size_t bytesAddedBy(const std::string& path, gdi::PictureForm form, gdi::HBITMAP* out) {
    const size_t before = gdi::HeldPixelBytes();
    *out = gdi::LoadImage(path, form);
    return gdi::HeldPixelBytes() - before;
  }

  QTemporaryDir dir;
};

TEST_F(PictureForms, EveryFormDrawsBitForBitAsTheFullPictureAndTheContentDecidesTheForm) {
  struct Case {
    const char* what;
    std::vector<uint32_t> pixels;
    bool oneBit;  // held in one bit a pixel when the smallest form is allowed
  };
  std::vector<uint32_t> almost = maskPixels();
  almost[50] = 0xFEFEFE;
  std::vector<uint32_t> colour = maskPixels();
  for (size_t i = 0; i < colour.size(); ++i) colour[i] ^= 0x123456u * static_cast<uint32_t>(i % 5);
  const std::vector<Case> cases = {
      {"a black and white mask", maskPixels(), true},
      {"a mask with one pixel off white", almost, false},
      {"a colour picture", colour, false},
  };
  constexpr int kW = 21, kH = 6, kDw = 30, kDh = 9;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = save("picture.bmp", kW, kH, c.pixels);
    gdi::HBITMAP fullBitmap = 0, smallBitmap = 0;
    const size_t fullBytes = bytesAddedBy(path, gdi::PictureForm::kFull, &fullBitmap);
    const size_t smallBytes = bytesAddedBy(path, gdi::PictureForm::kSmallest, &smallBitmap);
    EXPECT_EQ(fullBytes, size_t{kW * kH * 4});
    EXPECT_EQ(smallBytes, c.oneBit ? size_t{(kW + 7) / 8 * kH} : size_t{0})
        << "a picture held in 32 bits shares the pixels of the full load";
    Picture full(fullBitmap), small(smallBitmap);
    const std::vector<uint32_t> start = busyPixels(kDw, kDh);
    Picture toFull(gdi::CreateBitmap(kDw, kDh)), toSmall(gdi::CreateBitmap(kDw, kDh));
    // Places that cut the picture at every edge, sources that start inside a byte.
    for (uint32_t rop : {gdi::SRCCOPY, gdi::SRCAND, gdi::SRCPAINT})
      for (int x : {-9, -1, 0, 3, 12, 25})
        for (int y : {-2, 0, 4})
          for (int sx : {0, 1, 7, 8, 13})
            for (int w : {kW, 5, 17}) {
              gdi::SurfaceOf(toFull.dc)->pixels = start;
              gdi::SurfaceOf(toSmall.dc)->pixels = start;
              gdi::BitBlt(toFull.dc, x, y, w, kH, full.dc, sx, 1, rop);
              gdi::BitBlt(toSmall.dc, x, y, w, kH, small.dc, sx, 1, rop);
              ASSERT_EQ(toSmall.pixels(), toFull.pixels())
                  << "rop " << std::hex << rop << std::dec << " at " << x << "," << y << " from "
                  << sx << ", width " << w;
            }
    EXPECT_EQ(small.pixels(), full.pixels()) << "read back, the small form has the same pixels";
  }
}

TEST_F(PictureForms, AFileLoadedTwiceSharesItsPixelsUntilOneIsDrawnInto) {
  std::vector<uint32_t> colour;
  for (int i = 0; i < 8 * 4; ++i) colour.push_back(0x010305u * static_cast<uint32_t>(i));
  const std::string path = save("explosion.bmp", 8, 4, colour);
  for (gdi::PictureForm form : {gdi::PictureForm::kFull, gdi::PictureForm::kSmallest}) {
    const size_t base = gdi::HeldPixelBytes();
    gdi::HBITMAP a = 0, b = 0;
    const size_t first = bytesAddedBy(path, form, &a);
    EXPECT_EQ(bytesAddedBy(path, form, &b), 0u) << "the second load shares the first's pixels";
    Picture left(a), right(b);
    Picture stamp(gdi::CreateBitmap(2, 2, 0xABCDEF));
    // Drawing into one gives it pixels of its own; the other keeps the file's.
    gdi::BitBlt(left.dc, 0, 0, 2, 2, stamp.dc, 0, 0, gdi::SRCCOPY);
    EXPECT_EQ(gdi::HeldPixelBytes() - base, 2 * first + 2 * 2 * 4);
    std::vector<uint32_t> expected;
    for (uint32_t c : colour) expected.push_back(0xFF000000u | c);
    EXPECT_EQ(right.pixels(), expected);
    EXPECT_EQ(left.pixels()[0], 0xFFABCDEFu);
    // One copied onto the other, as two loads of one file may meet in a transfer.
    gdi::BitBlt(right.dc, 0, 0, 8, 4, left.dc, 0, 0, gdi::SRCCOPY);
    EXPECT_EQ(right.pixels(), left.pixels());
  }
}

TEST_F(PictureForms, AFileChangedOrGoneBetweenTwoLoadsIsReadAgain) {
  const std::string path = save("mask.bmp", 21, 6, maskPixels());
  gdi::HBITMAP first = 0;
  bytesAddedBy(path, gdi::PictureForm::kSmallest, &first);
  Picture before(first);
  std::vector<uint32_t> changed = maskPixels();
  changed[0] = kBlack;
  save("mask.bmp", 21, 6, changed);
  gdi::HBITMAP second = 0;
  EXPECT_GT(bytesAddedBy(path, gdi::PictureForm::kSmallest, &second), 0u);
  Picture after(second);
  EXPECT_EQ(after.pixels()[0], 0xFF000000u) << "the new content";
  EXPECT_EQ(before.pixels()[0], 0xFFFFFFFFu) << "the first load keeps what it read";
  ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
  EXPECT_EQ(gdi::LoadImage(path, gdi::PictureForm::kSmallest), 0)
      << "a missing file fails although its pixels are still held";
}

}  // namespace

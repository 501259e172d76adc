// SPDX-License-Identifier: GPL-3.0-or-later
// The lean forms of a loaded picture: one bit a pixel for a black and white one, the rectangle
// of a figure on black, and pixels shared by two loads of the same file. Whatever the form, every
// transfer gives what the 32-bit picture gives, bit for bit, and drawing into a picture never
// changes another.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "platform/BmpBytes.h"
#include "platform/gdiBitmapFile.h"
#include "platform/gdiSurfaces.h"
#include "platform/gdiTransfers.h"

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

// A sprite through its mask in one call gives what the two transfers give, bit for bit: masks in
// either form, sprites black around the figure (where nothing need be written) or coloured there
// too, pictures of one size and of two, one of them missing, at places and from source corners
// that clip every edge.
TEST_F(PictureForms, AMaskedDrawIsTheAndThenTheOrOfTheTwoTransfers) {
  constexpr int kW = 21, kH = 6, kDw = 30, kDh = 9;
  const std::vector<uint32_t> mask = maskPixels();
  std::vector<uint32_t> figureOnBlack, colouredAround;
  for (size_t i = 0; i < mask.size(); ++i) {
    const uint32_t colour = 0x2468ACu * static_cast<uint32_t>(i % 7 + 1) & 0xFFFFFF;
    figureOnBlack.push_back(mask[i] == kWhite ? kBlack : colour);
    colouredAround.push_back(colour);
  }
  const std::string maskFile = save("mask.bmp", kW, kH, mask);
  const std::string narrowFile =
      save("narrow.bmp", kW - 5, kH - 1, std::vector<uint32_t>((kW - 5) * (kH - 1), 0x0F0F0Fu));
  for (gdi::PictureForm maskForm : {gdi::PictureForm::kSmallest, gdi::PictureForm::kFull})
    for (const auto* sprite : {&figureOnBlack, &colouredAround})
      for (int which : {0, 1, 2, 3}) {  // both, a narrower sprite, no mask, no sprite
        SCOPED_TRACE(testing::Message() << "mask form " << static_cast<int>(maskForm) << ", sprite "
                                        << (sprite == &colouredAround) << ", case " << which);
        const std::string spriteFile = save("sprite.bmp", kW, kH, *sprite);
        Picture s(which == 3 ? 0 : gdi::LoadImage(which == 1 ? narrowFile : spriteFile));
        Picture m(which == 2 ? 0 : gdi::LoadImage(maskFile, maskForm));
        const std::vector<uint32_t> start = busyPixels(kDw, kDh);
        Picture one(gdi::CreateBitmap(kDw, kDh)), two(gdi::CreateBitmap(kDw, kDh));
        for (int x : {-9, -1, 0, 3, 12, 25})
          for (int y : {-2, 0, 4})
            for (int w : {kW, 5, 17})
              for (QPoint from : {QPoint(0, 0), QPoint(3, 1), QPoint(8, 2), QPoint(-2, 0)}) {
                gdi::SurfaceOf(one.dc)->pixels = start;
                gdi::SurfaceOf(two.dc)->pixels = start;
                gdi::MaskedBlt(one.dc, x, y, w, kH, s.dc, m.dc, from.x(), from.y());
                gdi::BitBlt(two.dc, x, y, w, kH, m.dc, from.x(), from.y(), gdi::SRCAND);
                gdi::BitBlt(two.dc, x, y, w, kH, s.dc, from.x(), from.y(), gdi::SRCPAINT);
                ASSERT_EQ(one.pixels(), two.pixels()) << "at " << x << "," << y << ", width " << w
                                                      << ", from " << from.x() << "," << from.y();
              }
      }
}

// A picture black around a figure (a sprite) is held as the figure's rectangle alone, and every
// transfer from it, doubled or not, masked or not, gives what the full picture gives, bit for bit,
// at places and sources that cut the rectangle and the picture at every edge. A figure that
// nearly fills its picture is held whole.
TEST_F(PictureForms, APictureOnBlackIsHeldAsItsFiguresRectangleAndDrawsAsTheFullPicture) {
  constexpr int kW = 21, kH = 6, kDw = 50, kDh = 14;
  std::vector<uint32_t> onBlack(kW * kH, kBlack), filling(kW * kH, kBlack);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t colour = 0x2468ACu * static_cast<uint32_t>(x + 3 * y + 1) & 0xFFFFFF;
      if (x >= 5 && x < 14 && y >= 2 && y < 5 && (x + y) % 4 != 0)
        onBlack[static_cast<size_t>(y * kW + x)] = colour;
      if (x > 0 && y > 0) filling[static_cast<size_t>(y * kW + x)] = colour;
    }
  onBlack[2 * kW + 5] = 0x010101;  // the rectangle's corner pixels may be near black
  const std::string maskFile = save("mask.bmp", kW, kH, maskPixels());
  Picture monoMask(gdi::LoadImage(maskFile, gdi::PictureForm::kSmallest));
  Picture fullMask(gdi::LoadImage(maskFile, gdi::PictureForm::kFull));
  for (const auto* pixels : {&onBlack, &filling}) {
    const bool cropped = pixels == &onBlack;
    SCOPED_TRACE(cropped ? "figure on black" : "figure filling its picture");
    const std::string path = save(cropped ? "sprite.bmp" : "filling.bmp", kW, kH, *pixels);
    gdi::HBITMAP fullBitmap = 0, leanBitmap = 0;
    bytesAddedBy(path, gdi::PictureForm::kFull, &fullBitmap);
    Picture full(fullBitmap);
    const size_t leanBytes = bytesAddedBy(path, gdi::PictureForm::kSmallest, &leanBitmap);
    Picture lean(leanBitmap);
    EXPECT_EQ(leanBytes, cropped ? size_t{16 * 3 * 4} : size_t{0})
        << "the rectangle in whole columns of eight, 16 x 3, or the full load's pixels shared";
    int width = 0, height = 0;
    ASSERT_TRUE(gdi::SurfaceSize(lean.dc, &width, &height));
    EXPECT_EQ(width, kW);
    EXPECT_EQ(height, kH);

    const std::vector<uint32_t> start = busyPixels(kDw, kDh);
    Picture one(gdi::CreateBitmap(kDw, kDh)), two(gdi::CreateBitmap(kDw, kDh));
    for (gdi::HDC dc : {one.dc, two.dc}) gdi::SurfaceOf(dc);
    const size_t held = gdi::HeldPixelBytes();
    const auto same = [&](const char* what, const auto& draw) {
      gdi::SurfaceOf(one.dc)->pixels = start;
      gdi::SurfaceOf(two.dc)->pixels = start;
      draw(one.dc, full.dc);
      draw(two.dc, lean.dc);
      return testing::AssertionResult(one.pixels() == two.pixels()) << what;
    };
    for (int x : {-12, -6, 0, 3, 40})
      for (int y : {-4, -2, 0, 9})
        for (int w : {kW, 7, 2 * kW}) {
          SCOPED_TRACE(testing::Message() << "at " << x << "," << y << ", width " << w);
          for (uint32_t rop : {gdi::SRCCOPY, gdi::SRCAND, gdi::SRCPAINT})
            for (int sx : {0, 4, 6, 13, 15}) {
              SCOPED_TRACE(testing::Message()
                           << "rop " << std::hex << rop << std::dec << " from " << sx);
              ASSERT_TRUE(same("plain", [&](gdi::HDC to, gdi::HDC from) {
                gdi::BitBlt(to, x, y, w, kH, from, sx, 1, rop);
              }));
              ASSERT_TRUE(same("doubled", [&](gdi::HDC to, gdi::HDC from) {
                gdi::BitBltDoubled(to, x, y, w, 2 * kH, from, sx, 3, rop);
              }));
            }
          for (const Picture* mask : {&monoMask, &fullMask})
            ASSERT_TRUE(same("masked", [&](gdi::HDC to, gdi::HDC from) {
              gdi::MaskedBlt(to, x, y, w, kH, from, mask->dc);
            }));
        }
    EXPECT_EQ(gdi::HeldPixelBytes(), held) << "no source got pixels of its own";

    // A doubled copy stays cropped, with the full picture's doubled pixels.
    const size_t before = gdi::HeldPixelBytes();
    Picture doubledFull(gdi::CreateDoubledBitmap(full.dc));
    const size_t afterFull = gdi::HeldPixelBytes();
    Picture doubledLean(gdi::CreateDoubledBitmap(lean.dc));
    EXPECT_EQ(gdi::HeldPixelBytes() - afterFull, cropped ? 4 * leanBytes : (afterFull - before));
    EXPECT_EQ(doubledLean.pixels(), doubledFull.pixels());
    EXPECT_EQ(lean.pixels(), full.pixels()) << "read back, the same pixels";
  }
}

// Reading a picture through its read-only view leaves every lean form as it is (a one-bit mask, a
// cropped sprite, pixels shared by two loads) and reads what the full picture holds; only asking
// for the writable surface gives a picture pixels of its own.
TEST_F(PictureForms, TheReadOnlyViewReadsEveryFormAsTheFullPictureAndNeverUnshares) {
  constexpr int kW = 21, kH = 6;
  std::vector<uint32_t> onBlack(kW * kH, kBlack);
  for (int i = 2 * kW + 4; i < 4 * kW; ++i) onBlack[static_cast<size_t>(i)] = 0x3366CCu;
  const std::string maskFile = save("mask.bmp", kW, kH, maskPixels());
  const std::string spriteFile = save("sprite.bmp", kW, kH, onBlack);
  Picture mono(gdi::LoadImage(maskFile, gdi::PictureForm::kSmallest));
  Picture cropped(gdi::LoadImage(spriteFile, gdi::PictureForm::kSmallest));
  Picture full(gdi::LoadImage(spriteFile)), shared(gdi::LoadImage(spriteFile));
  const size_t held = gdi::HeldPixelBytes();
  for (const auto& [lean, file] : {std::pair{&mono, maskPixels()}, std::pair{&cropped, onBlack},
                                   std::pair{&shared, onBlack}}) {
    const gdi::SurfaceView view = gdi::ViewOf(lean->dc);
    ASSERT_TRUE(view.valid());
    EXPECT_EQ(view.width(), kW);
    EXPECT_EQ(view.height(), kH);
    std::vector<uint32_t> want, got;
    for (uint32_t p : file) want.push_back(0xFF000000u | p);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) got.push_back(view.pixel(x, y));
    EXPECT_EQ(got, want);
    EXPECT_EQ(view.pixel(kW, 0), 0u) << "outside the picture";
  }
  EXPECT_EQ(gdi::HeldPixelBytes(), held) << "reading gave no picture pixels of its own";
  EXPECT_FALSE(gdi::ViewOf(0).valid());
  EXPECT_FALSE(gdi::ViewOf(-5).valid());
  gdi::SurfaceOf(mono.dc);
  EXPECT_EQ(gdi::HeldPixelBytes(), held + size_t{kW * kH * 4} - size_t{(kW + 7) / 8 * kH})
      << "the writable surface widens the mask";
}

// Drawing a picture at twice its size only reads it: a one-bit mask stays one bit, a shared
// picture stays shared, and the result is what the full form gives.
TEST_F(PictureForms, DoublingLeavesTheSourceInItsLeanForm) {
  constexpr int kW = 21, kH = 6;
  const std::string path = save("mask.bmp", kW, kH, maskPixels());
  Picture full(gdi::LoadImage(path, gdi::PictureForm::kFull));
  Picture small(gdi::LoadImage(path, gdi::PictureForm::kSmallest));
  Picture sharing(gdi::LoadImage(path, gdi::PictureForm::kFull));
  Picture fromFull(gdi::CreateBitmap(2 * kW + 3, 2 * kH)),
      fromSmall(gdi::CreateBitmap(2 * kW + 3, 2 * kH)),
      fromShared(gdi::CreateBitmap(2 * kW + 3, 2 * kH));
  for (const Picture* to : {&fromFull, &fromSmall, &fromShared}) gdi::SurfaceOf(to->dc);
  const size_t held = gdi::HeldPixelBytes();
  for (uint32_t rop : {gdi::SRCCOPY, gdi::SRCAND, gdi::SRCPAINT})
    for (int sx : {0, 1, 3, 16}) {
      for (const Picture* to : {&fromFull, &fromSmall, &fromShared})
        gdi::SurfaceOf(to->dc)->pixels = busyPixels(2 * kW + 3, 2 * kH);
      gdi::BitBltDoubled(fromFull.dc, 1, 0, 2 * kW, 2 * kH, full.dc, sx, 1, rop);
      gdi::BitBltDoubled(fromSmall.dc, 1, 0, 2 * kW, 2 * kH, small.dc, sx, 1, rop);
      gdi::BitBltDoubled(fromShared.dc, 1, 0, 2 * kW, 2 * kH, sharing.dc, sx, 1, rop);
      EXPECT_EQ(gdi::HeldPixelBytes(), held) << "no source got pixels of its own";
      ASSERT_EQ(fromSmall.pixels(), fromFull.pixels()) << std::hex << rop << std::dec << " " << sx;
      ASSERT_EQ(fromShared.pixels(), fromFull.pixels());
    }
  int width = 0, height = 0;
  EXPECT_TRUE(gdi::SurfaceSize(small.dc, &width, &height));
  EXPECT_EQ(width, kW);
  EXPECT_EQ(height, kH);
  EXPECT_EQ(gdi::HeldPixelBytes(), held) << "a size check reads no pixels";

  // A doubled copy keeps the form: a one-bit picture makes a one-bit copy, with the same pixels
  // as the full picture's copy.
  for (const Picture* from : {&full, &small}) {
    const size_t before = gdi::HeldPixelBytes();
    Picture doubled(gdi::CreateDoubledBitmap(from->dc));
    EXPECT_EQ(gdi::HeldPixelBytes() - before,
              from == &small ? size_t{(2 * kW + 7) / 8 * 2 * kH} : size_t{4 * kW * kH * 4});
    std::vector<uint32_t> want;
    const std::vector<uint32_t> one = full.pixels();
    for (int y = 0; y < 2 * kH; ++y)
      for (int x = 0; x < 2 * kW; ++x) want.push_back(one[static_cast<size_t>(y / 2 * kW + x / 2)]);
    EXPECT_EQ(doubled.pixels(), want);
  }
  // A new black or white bitmap is one bit a pixel until drawn into.
  const size_t before = gdi::HeldPixelBytes();
  Picture white(gdi::CreateBitmap(kW, kH, kWhite)), grey(gdi::CreateBitmap(kW, kH, 0x808080));
  EXPECT_EQ(gdi::HeldPixelBytes() - before, size_t{(kW + 7) / 8 * kH + kW * kH * 4});
  EXPECT_EQ(white.pixels(), std::vector<uint32_t>(kW * kH, 0xFFFFFFFFu));
}

}  // namespace

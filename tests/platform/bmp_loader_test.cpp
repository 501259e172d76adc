// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "platform/BmpBytes.h"
#include "platform/gdiBitmapFile.h"
#include "platform/gdiSurfaces.h"

namespace {

// Writes BMP files into a temporary folder and loads them through gdi::LoadImage: good files must
// give the right size and pixels, damaged or unsupported ones the handle 0. The tables hold
// builder functions; bmp::encode turns a described file into bytes, save puts them on disk, and
// pixelsOf reads the loaded picture through a device context and then deletes it. The
// parameterised tests compare gdi::LiveBitmaps before and after, so they rely on that deletion.
// Expected pictures are listed top row first, whatever the row order in the file.
class Loader : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const {
    return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
  }
  std::string save(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string p = path(name);
    bmp::write(p, bytes);
    return p;
  }
  // The pixels of a loaded picture, read through a device context.
  static bool pixelsOf(gdi::HBITMAP bitmap, int& width, int& height, std::vector<uint32_t>& out) {
    const gdi::HDC dc = gdi::CreateCompatibleDC(0);
    gdi::SelectObject(dc, bitmap);
    const gdi::Surface* s = gdi::SurfaceOf(dc);
    if (s) {
      width = s->width;
      height = s->height;
      // The pixels are copied out here because the bitmap is deleted below.
      out = s->pixels;
    }
    // The context goes first, as the bitmap is still selected into it. The bitmap is deleted even
    // when no surface was found, so the caller must not use or delete the handle afterwards.
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bitmap);
    return s != nullptr;
  }

  QTemporaryDir dir;
};

// The tables leave the top byte 0, but a loaded pixel must have it full: 0x123456 is expected as
// 0xFF123456.
std::vector<uint32_t> opaque(std::vector<uint32_t> rgb) {
  for (auto& p : rgb) p |= 0xFF000000u;
  return rgb;
}

// 3 x 2, top row first: widths that need row padding at 8, 24 and 32 bits alike.
const std::vector<uint32_t> kRgb = {0xFF0000, 0x00FF00, 0x0000FF,  //
                                    0x123456, 0xFFFFFF, 0x000001};
const std::vector<uint32_t> kPalette = {0x000000, 0xC0C0C0, 0xFF8000, 0x0080FF};
const std::vector<uint32_t> kIndices = {1, 2, 3, 0, 3, 1};
// The picture that kIndices stands for: its first index, 1, gives 0xC0C0C0, and its fourth, 0,
// gives black. The highest index is 3, the last of the four palette entries.
std::vector<uint32_t> paletteColours() {
  std::vector<uint32_t> out;
  for (uint32_t i : kIndices) out.push_back(kPalette[i]);
  return out;
}

// One file that must load. The file is built only when its test calls make, and a row that names
// no size expects 3 x 2.
struct GoodCase {
  const char* name;
  std::function<bmp::File()> make;
  std::vector<uint32_t> expected;  // 0xRRGGBB, top row first
  int width = 3, height = 2;
};

class LoaderReads : public Loader, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(LoaderReads, TheFileAtItsOwnSizeTopRowFirstAndOpaque) {
  const GoodCase& c = GetParam();
  // pixelsOf deletes the bitmap, so the count must be back at this number at the end; a higher one
  // means that loading or reading left a bitmap behind.
  const int before = gdi::LiveBitmaps();
  const gdi::HBITMAP bitmap = gdi::LoadImage(save("picture.bmp", bmp::encode(c.make())));
  ASSERT_NE(bitmap, 0);
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(pixelsOf(bitmap, width, height, pixels));
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
  EXPECT_EQ(pixels, opaque(c.expected));
  EXPECT_EQ(gdi::LiveBitmaps(), before);
}

// Builds a 3 x 2 picture of 32-bit words whose channels lie where the masks, in the order red,
// green, blue, say. The data is given top row first; for a bottom-up file the index (1 - r) * 3 +
// x writes words 3 to 5 before words 0 to 2.
bmp::File withMasks(bool topDown, uint32_t infoSize, std::vector<uint32_t> masks, uint32_t data[]) {
  bmp::File f;
  f.infoSize = infoSize;
  f.width = 3;
  // A negative height is how a BMP says that its top row comes first.
  f.height = topDown ? -2 : 2;
  f.bitCount = 32;
  f.compression = 3;  // BI_BITFIELDS
  f.masks = std::move(masks);
  // Raw 32-bit words in the file's row order (three pixels fill a row exactly).
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 3; ++x) bmp::Put32(f.pixelData, data[(topDown ? r : 1 - r) * 3 + x]);
  return f;
}

// kRgb with red and blue swapped, for masks that put red in the low byte.
uint32_t kBgrData[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x563412, 0xFFFFFF, 0x010000};
// kRgb with the channels in the high three bytes.
uint32_t kHighData[] = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x12345600, 0xFFFFFF00, 0x00000100};

// The rows vary depth, row order, header size and palette, yet apart from the nine-pixel row they
// describe just two pictures, kRgb and the palette one. A wrong row order, padding or channel
// order therefore shows up as a difference in pixels.
INSTANTIATE_TEST_SUITE_P(
    Table, LoaderReads,
    ::testing::Values(
        GoodCase{"bits24BottomUp", [] { return bmp::truecolour(3, 2, 24, false, kRgb); }, kRgb},
        GoodCase{"bits24TopDown", [] { return bmp::truecolour(3, 2, 24, true, kRgb); }, kRgb},
        GoodCase{"bits32BottomUp", [] { return bmp::truecolour(3, 2, 32, false, kRgb); }, kRgb},
        GoodCase{"bits32TopDownWithAlpha",
                 [] {
                   bmp::File f = bmp::truecolour(3, 2, 32, true, kRgb);
                   // The pixels are built again with 0x80 in the fourth byte. The expected result
                   // is still opaque, so the loader must not pass the stored value on.
                   f.pixelData = bmp::rows(3, 2, 32, true, kRgb, 0x80);
                   return f;
                 },
                 kRgb},
        GoodCase{"bits32BitfieldsAfterHeader",
                 [] {
                   // With red in the low byte, the word 0x563412 reads as red 0x12, green 0x34 and
                   // blue 0x56, which is 0x123456 in kRgb. With a 40-byte header the masks follow
                   // it.
                   return withMasks(false, 40, {0x0000FF, 0x00FF00, 0xFF0000}, kBgrData);
                 },
                 kRgb},
        GoodCase{"bits32BitfieldsInsideVersion5Header",
                 [] {
                   // A 124-byte header has room for the masks inside it. Here the low byte belongs
                   // to no channel: 0x12345600 must give 0x123456.
                   return withMasks(true, 124, {0xFF000000, 0x00FF0000, 0x0000FF00}, kHighData);
                 },
                 kRgb},
        GoodCase{"bits8BottomUp", [] { return bmp::paletted(3, 2, 8, false, kPalette, kIndices); },
                 paletteColours()},
        GoodCase{"bits8TopDownFullPalette",
                 [] {
                   // The grey filler is at indices 4 to 255, which the picture never uses, so grey
                   // in the result means a wrong lookup.
                   std::vector<uint32_t> palette(256, 0x777777);
                   for (size_t i = 0; i < kPalette.size(); ++i) palette[i] = kPalette[i];
                   bmp::File f = bmp::paletted(3, 2, 8, true, palette, kIndices);
                   f.clrUsed = 0;  // 0 means all 256
                   return f;
                 },
                 paletteColours()},
        GoodCase{"bits4", [] { return bmp::paletted(3, 2, 4, false, kPalette, kIndices); },
                 paletteColours()},
        GoodCase{"bits1NineWide",
                 [] {
                   // Nine pixels at one bit need a second byte: the first eight pack into 0xB0,
                   // highest bit first, and the ninth is the top bit of the next byte. The row is
                   // then padded to four bytes.
                   return bmp::paletted(9, 1, 1, false, {0x000000, 0xFFFFFF},
                                        {1, 0, 1, 1, 0, 0, 0, 0, 1});
                 },
                 {0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0, 0xFFFFFF},
                 9,
                 1},
        GoodCase{"version4Header24",
                 [] {
                   bmp::File f = bmp::truecolour(3, 2, 24, false, kRgb);
                   // The longer version 4 header adds fields that a plain 24-bit picture does not
                   // need, so the pixels must come out the same.
                   f.infoSize = 108;
                   return f;
                 },
                 kRgb},
        GoodCase{"gapBeforePixels",
                 [] {
                   bmp::File f = bmp::truecolour(3, 2, 24, false, kRgb);
                   // Right after a 14-byte file header and a 40-byte info header the pixels would
                   // start at 54. Starting at 200 shows that the loader follows the offset field
                   // and not the end of the headers.
                   f.pixelOffset = 200;
                   return f;
                 },
                 kRgb},
        // Writers often leave the total size 0 or wrong; the loader checks real lengths instead.
        GoodCase{"totalSizeFieldIgnored",
                 [] {
                   bmp::File f = bmp::truecolour(3, 2, 24, false, kRgb);
                   f.fileSize = 7;
                   return f;
                 },
                 kRgb}),
    [](const ::testing::TestParamInfo<GoodCase>& param) { return std::string(param.param.name); });

// One file that must be refused. It is given as raw bytes, since an empty file, plain text or a
// cut-off header cannot be described by a bmp::File.
struct BadCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
};

class LoaderRefuses : public Loader, public ::testing::WithParamInterface<BadCase> {};

TEST_P(LoaderRefuses, ADamagedOrForeignFileAndLeavesNothingBehind) {
  // A refusal must also release whatever bitmap was made before the fault was found, so the count
  // may not move.
  const int before = gdi::LiveBitmaps();
  EXPECT_EQ(gdi::LoadImage(save("bad.bmp", GetParam().bytes())), 0);
  EXPECT_EQ(gdi::LiveBitmaps(), before);
}

// The same picture loads in the row bits24BottomUp, so a refusal of a changed copy comes from the
// change.
std::vector<uint8_t> good24() {
  return bmp::encode(bmp::truecolour(3, 2, 24, false, kRgb));
}
// The change is made after the pixels were built for 3 x 2 and before encoding, so a new width or
// height no longer fits the data that follows.
std::vector<uint8_t> edited(const std::function<void(bmp::File&)>& change) {
  bmp::File f = bmp::truecolour(3, 2, 24, false, kRgb);
  change(f);
  return bmp::encode(f);
}
// The same for an 8-bit picture with four colours, for faults in the palette or its count.
std::vector<uint8_t> edited8(const std::function<void(bmp::File&)>& change) {
  bmp::File f = bmp::paletted(3, 2, 8, false, kPalette, kIndices);
  change(f);
  return bmp::encode(f);
}
std::vector<uint8_t> text(const std::string& s) {
  return {s.begin(), s.end()};
}

// Several rows sit at a numeric edge. INT32_MIN has no positive counterpart, so a top-down height
// of that value cannot simply be negated. An 8-bit index reaches 256 colours, so 300 are too many,
// and a count of 200 promises 800 bytes of palette where four colours fill 16.
INSTANTIATE_TEST_SUITE_P(
    Table, LoaderRefuses,
    ::testing::Values(
        BadCase{"empty", [] { return std::vector<uint8_t>{}; }},
        BadCase{"magicOnly", [] { return text("BM"); }},
        BadCase{"textFile",
                [] { return text("This is not a picture at all, just some words.\n"); }},
        BadCase{"pngSignature",
                [] {
                  auto b = good24();
                  const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
                  // Only the first eight bytes are replaced; the header fields from byte 10 on
                  // stay valid, so the signature has to give the file away.
                  std::copy(std::begin(png), std::end(png), b.begin());
                  return b;
                }},
        BadCase{"wrongMagic", [] { return edited([](bmp::File& f) { f.magic1 = 'A'; }); }},
        BadCase{"truncatedHeader",
                [] {
                  auto b = good24();
                  // 30 bytes hold the 14-byte file header and the info header up to its bit count;
                  // the compression field and all after it are gone.
                  b.resize(30);
                  return b;
                }},
        BadCase{"truncatedPixels",
                [] {
                  auto b = good24();
                  // Three 24-bit pixels take 9 bytes, padded to 12, so the lost byte is only
                  // padding of the last row. The file is refused all the same: each row must be
                  // there in full.
                  b.pop_back();
                  return b;
                }},
        BadCase{"heightLies", [] { return edited([](bmp::File& f) { f.height = 100; }); }},
        BadCase{"widthLies", [] { return edited([](bmp::File& f) { f.width = 4000; }); }},
        BadCase{"hugeSidesOverflow",
                [] {
                  return edited([](bmp::File& f) {
                    // The product of these sides is near 2 to the power 62; at three bytes a pixel
                    // even a signed 64-bit size overflows. A wrapped size could look small enough
                    // to fit the file.
                    f.width = 0x7FFFFFFF;
                    f.height = 0x7FFFFFFF;
                  });
                }},
        BadCase{"tooManyPixels",
                [] {
                  return edited([](bmp::File& f) {
                    // Each side is harmless alone, but together they make 900 million pixels, or
                    // 2.7 billion bytes at 24 bits, more than a signed 32-bit size can hold.
                    f.width = 30000;
                    f.height = 30000;
                  });
                }},
        BadCase{"heightIntMin", [] { return edited([](bmp::File& f) { f.height = INT32_MIN; }); }},
        BadCase{"widthZero", [] { return edited([](bmp::File& f) { f.width = 0; }); }},
        BadCase{"widthNegative", [] { return edited([](bmp::File& f) { f.width = -3; }); }},
        BadCase{"heightZero", [] { return edited([](bmp::File& f) { f.height = 0; }); }},
        BadCase{"offsetBeyondFile",
                [] { return edited([](bmp::File& f) { f.pixelOffset = 0xFFFFFFF0u; }); }},
        BadCase{"offsetIntoHeader",
                [] { return edited([](bmp::File& f) { f.pixelOffset = 20; }); }},
        BadCase{"offsetLeavesTooFewBytes",
                [] {
                  auto b = good24();
                  // Byte 10 is the low byte of the pixel offset. It is raised after encoding, so
                  // the data does not move along as in gapBeforePixels, and the last four bytes
                  // are missing.
                  b[10] = static_cast<uint8_t>(b[10] + 4);
                  return b;
                }},
        BadCase{"infoSizeHuge",
                [] { return edited([](bmp::File& f) { f.infoSize = 0xFFFFFFFFu; }); }},
        BadCase{"infoSizeCore", [] { return edited([](bmp::File& f) { f.infoSize = 12; }); }},
        BadCase{"planesTwo", [] { return edited([](bmp::File& f) { f.planes = 2; }); }},
        BadCase{"bitCount16", [] { return edited([](bmp::File& f) { f.bitCount = 16; }); }},
        BadCase{"bitCountZero", [] { return edited([](bmp::File& f) { f.bitCount = 0; }); }},
        BadCase{"compressedRle8", [] { return edited8([](bmp::File& f) { f.compression = 1; }); }},
        BadCase{"bitfieldsOn24", [] { return edited([](bmp::File& f) { f.compression = 3; }); }},
        BadCase{"bitfieldsMasksMissing",
                [] { return bmp::encode(withMasks(false, 40, {}, kBgrData)); }},
        BadCase{"bitfieldsFiveSixFive",
                [] {
                  // These masks are in one piece and do not overlap, but they are 5, 6 and 5 bits
                  // wide, unlike the whole-byte masks of the rows that load.
                  return bmp::encode(withMasks(false, 40, {0xF800, 0x07E0, 0x001F}, kBgrData));
                }},
        BadCase{"bitfieldsZeroMask",
                [] {
                  // A green mask of 0 leaves that channel without bits to read.
                  return bmp::encode(withMasks(false, 40, {0xFF0000, 0, 0xFF}, kBgrData));
                }},
        BadCase{"paletteIndexOutOfRange",
                [] {
                  // The fifth index is 7, but the palette ends at 3; looking it up would read past
                  // the colours.
                  bmp::File f = bmp::paletted(3, 2, 8, false, kPalette, {1, 2, 3, 0, 7, 1});
                  return bmp::encode(f);
                }},
        BadCase{
            "paletteLargerThanDepth",
            [] { return edited8([](bmp::File& f) { f.palette.resize(300), f.clrUsed = 300; }); }},
        BadCase{"paletteCountLies", [] { return edited8([](bmp::File& f) { f.clrUsed = 200; }); }},
        BadCase{"paletteCountHuge",
                [] { return edited8([](bmp::File& f) { f.clrUsed = 0xFFFFFFFFu; }); }}),
    [](const ::testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

TEST_F(Loader, RefusesMissingFilesAndFolders) {
  EXPECT_EQ(gdi::LoadImage(path("no such picture.bmp")), 0);
  // This path exists, so finding something there is not enough: it must be a file that can be
  // read.
  EXPECT_EQ(gdi::LoadImage(dir.path().toStdString()), 0);
  EXPECT_EQ(gdi::LoadImage(""), 0);
}

// Every prefix of a good file is a truncated file: none may load or read past its end.
TEST_F(Loader, RefusesEveryTruncationOfAGoodFile) {
  // A paletted picture is used so that the cuts also fall inside the palette, besides the headers
  // and the pixel rows.
  const std::vector<uint8_t> full = bmp::encode(bmp::paletted(3, 2, 8, false, kPalette, kIndices));
  // The loop starts with an empty file and stops one byte short of the full one.
  for (size_t n = 0; n < full.size(); ++n) {
    const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(n));
    EXPECT_EQ(gdi::LoadImage(save("cut.bmp", cut)), 0) << n << " of " << full.size() << " bytes";
  }
  // The complete file must load, or the refusals above would prove nothing about the cuts.
  const gdi::HBITMAP whole = gdi::LoadImage(save("whole.bmp", full));
  EXPECT_NE(whole, 0);
  // This handle does not go through pixelsOf, so it is deleted here.
  gdi::DeleteObject(whole);
}

}  // namespace

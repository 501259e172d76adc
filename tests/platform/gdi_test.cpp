// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/gdiSurfaces.h"
#include "platform/gdiTransfers.h"
#include "support/HandleCheck.h"

namespace {

using Grid = std::vector<std::string>;

// A device context holding a bitmap whose pixels are the characters of the grid (one pixel per
// character, the character code in the low byte), so that results read as pictures.
struct CharSurface {
  gdi::HDC dc = 0;
  // Kept after selection so that a test can also pass a bitmap's handle where a device context is
  // expected. The bitmap stays undeleted until the destructor.
  gdi::HBITMAP bitmap = 0;

  explicit CharSurface(const Grid& grid) {
    // The first row sets the width, so a grid needs at least one row and all its rows the same
    // length; only then does the pixel vector hold the w * h values that the bitmap is created
    // from.
    const int w = static_cast<int>(grid[0].size());
    const int h = static_cast<int>(grid.size());
    std::vector<uint32_t> pixels;
    for (const auto& row : grid)
      for (char c : row) pixels.push_back(static_cast<uint8_t>(c));
    bitmap = gdi::CreateBitmapFromPixels(w, h, pixels.data());
    dc = gdi::CreateCompatibleDC(0);
    gdi::SelectObject(dc, bitmap);
  }
  ~CharSurface() {
    // Deleting the context does not free a bitmap that was never deleted itself, so both calls are
    // needed to give everything back.
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bitmap);
  }

  Grid read() const {
    // The pointer is used unchecked, so the context must still hold its bitmap when the grid is
    // read.
    const gdi::Surface* s = gdi::SurfaceOf(dc);
    Grid out;
    for (int y = 0; y < s->height; ++y) {
      std::string row;
      // The mask drops the opaque top byte that every new bitmap gets, leaving the character:
      // 0xFF000061 reads back as 'a'.
      for (int x = 0; x < s->width; ++x)
        row += static_cast<char>(s->pixels[static_cast<size_t>(y * s->width + x)] & 0xFF);
      out.push_back(row);
    }
    return out;
  }
};

// One transfer from the 3 x 2 kSource into the 5 x 4 kBlank: the block's corner in the
// destination, its size, its corner in the source, and the whole destination expected afterwards.
struct ClipCase {
  const char* name;
  int x, y, width, height, sx, sy;
  Grid expected;
};

// Serves both as the destination's starting state and as the expected result of every case in
// which nothing is drawn.
const Grid kBlank = {".....", ".....", ".....", "....."};
const Grid kSource = {"abc", "def"};

class BitBltClipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(BitBltClipping, CopiesOnlyThePartInsideBothSurfaces) {
  const ClipCase& c = GetParam();
  CharSurface dst(kBlank);
  CharSurface src(kSource);
  // A transfer clipped away entirely, or one with a zero or negative size, still reports success.
  // Zero is returned for refused handles and operations, as InvalidHandlesAndOperationsDrawNothing
  // checks.
  EXPECT_NE(gdi::BitBlt(dst.dc, c.x, c.y, c.width, c.height, src.dc, c.sx, c.sy, gdi::SRCCOPY), 0);
  EXPECT_EQ(dst.read(), c.expected);
  EXPECT_EQ(src.read(), kSource) << "the source is never written";
}

// Clipping on the left or top also moves the source start: with x = -1, destination column 0 takes
// source column 1, so "abc" shows as "bc". A negative source origin leaves a gap instead: from
// (-1, -1) the block's first row and column have no source pixel and keep their dots. In the cases
// near INT_MAX and INT_MIN, position plus size or its negation can leave the range of int, so they
// check that clipping survives such values. The lambda turns each name into a test name, so names
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, BitBltClipping,
    ::testing::Values(
        ClipCase{"inside", 1, 1, 3, 2, 0, 0, {".....", ".abc.", ".def.", "....."}},
        ClipCase{"partlyLeft", -1, 1, 3, 2, 0, 0, {".....", "bc...", "ef...", "....."}},
        ClipCase{"partlyRight", 3, 1, 3, 2, 0, 0, {".....", "...ab", "...de", "....."}},
        ClipCase{"partlyTop", 1, -1, 3, 2, 0, 0, {".def.", ".....", ".....", "....."}},
        ClipCase{"partlyBottom", 1, 3, 3, 2, 0, 0, {".....", ".....", ".....", ".abc."}},
        ClipCase{"topLeftCorner", -2, -1, 3, 2, 0, 0, {"f....", ".....", ".....", "....."}},
        ClipCase{"bottomRightCorner", 4, 3, 3, 2, 0, 0, {".....", ".....", ".....", "....a"}},
        ClipCase{"whollyLeft", -3, 1, 3, 2, 0, 0, kBlank},
        ClipCase{"whollyRight", 5, 1, 3, 2, 0, 0, kBlank},
        ClipCase{"whollyAbove", 1, -2, 3, 2, 0, 0, kBlank},
        ClipCase{"whollyBelow", 1, 4, 3, 2, 0, 0, kBlank},
        ClipCase{"zeroWidth", 1, 1, 0, 2, 0, 0, kBlank},
        ClipCase{"zeroHeight", 1, 1, 3, 0, 0, 0, kBlank},
        ClipCase{"negativeSize", 3, 3, -2, -2, 0, 0, kBlank},
        ClipCase{"sourceSmallerThanBlock", 1, 1, 5, 5, 0, 0, {".....", ".abc.", ".def.", "....."}},
        ClipCase{"sourceOrigin", 0, 0, 2, 2, 1, 0, {"bc...", "ef...", ".....", "....."}},
        ClipCase{"negativeSourceOrigin", 0, 0, 3, 2, -1, -1, {".....", ".ab..", ".....", "....."}},
        ClipCase{"sourceOriginBeyond", 0, 0, 3, 2, 3, 0, kBlank},
        ClipCase{"hugeSizeFromNegative",
                 -2,
                 0,
                 INT_MAX,
                 INT_MAX,
                 0,
                 0,
                 {"c....", "f....", ".....", "....."}},
        ClipCase{"positionNearIntMax", INT_MAX - 1, 0, INT_MAX, 2, 0, 0, kBlank},
        ClipCase{"positionIntMin", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, kBlank}),
    [](const ::testing::TestParamInfo<ClipCase>& param) { return std::string(param.param.name); });

// Every operation, at every placement around two tiny surfaces, against a pixel-by-pixel model:
// destination pixel (px, py) takes source pixel (px - x + sx, py - y + sy) when that lies inside
// the block and inside the source, and keeps its value otherwise.
TEST(BitBlt, AllOperationsMatchThePixelModelAtEveryPlacement) {
  // The surfaces are tiny because the loops below try 11 x 9 positions, 8 x 6 sizes and 6 x 4
  // source corners for each of three operations, 342,144 transfers in all, each checked over 20
  // pixels.
  constexpr int kDw = 5, kDh = 4, kSw = 3, kSh = 2;
  std::vector<uint32_t> dstPixels(kDw * kDh), srcPixels(kSw * kSh);
  // Each destination pixel gets a different value, so a pixel written to the wrong place, or
  // changed when it should be kept, shows up in the comparison.
  for (size_t i = 0; i < dstPixels.size(); ++i)
    dstPixels[i] = 0xF0F0F0u ^ (0x010203u * static_cast<uint32_t>(i));
  for (size_t i = 0; i < srcPixels.size(); ++i)
    srcPixels[i] = 0x0F3CC3u + 0x110000u * static_cast<uint32_t>(i);
  const gdi::HBITMAP srcBitmap = gdi::CreateBitmapFromPixels(kSw, kSh, srcPixels.data());
  const gdi::HDC src = gdi::CreateCompatibleDC(0);
  gdi::SelectObject(src, srcBitmap);
  const gdi::HBITMAP dstBitmap = gdi::CreateBitmap(kDw, kDh);
  const gdi::HDC dst = gdi::CreateCompatibleDC(0);
  gdi::SelectObject(dst, dstBitmap);
  // Both surfaces are looked up once and read through these pointers in all the loops, so the
  // bitmaps must stay selected until the last comparison.
  gdi::Surface* out = gdi::SurfaceOf(dst);
  const gdi::Surface* in = gdi::SurfaceOf(src);

  int failures = 0;
  for (uint32_t rop : {gdi::SRCCOPY, gdi::SRCAND, gdi::SRCPAINT})
    for (int x = -4; x <= 6; ++x)
      for (int y = -3; y <= 5; ++y)
        for (int w = -1; w <= 6; ++w)
          for (int h = -1; h <= 4; ++h)
            for (int sx = -2; sx <= 3; ++sx)
              for (int sy = -1; sy <= 2; ++sy) {
                // The destination is restored before each transfer, with the opaque top byte a new
                // bitmap has; otherwise the result of one placement would become the input of the
                // next.
                for (size_t i = 0; i < dstPixels.size(); ++i)
                  out->pixels[i] = 0xFF000000u | dstPixels[i];
                gdi::BitBlt(dst, x, y, w, h, src, sx, sy, rop);
                for (int py = 0; py < kDh; ++py)
                  for (int px = 0; px < kDw; ++px) {
                    const uint32_t before =
                        0xFF000000u | dstPixels[static_cast<size_t>(py * kDw + px)];
                    uint32_t expected = before;
                    // (u, v) is the source pixel that lands on (px, py): with x = -1 and sx = 0,
                    // destination column 0 takes u = 1. The test below also compares px - x with
                    // w, so a zero or negative size admits no pixel and the model expects the
                    // destination unchanged.
                    const int u = px - x + sx, v = py - y + sy;
                    if (px - x >= 0 && px - x < w && py - y >= 0 && py - y < h && u >= 0 &&
                        u < kSw && v >= 0 && v < kSh) {
                      const uint32_t s = in->pixels[static_cast<size_t>(v * kSw + u)];
                      expected = rop == gdi::SRCCOPY  ? s
                                 : rop == gdi::SRCAND ? (before & s)
                                                      : (before | s);
                    }
                    // The counter goes up only on a mismatch, because && skips it otherwise. The
                    // first five are described and the rest merely counted, so a broken transfer
                    // does not flood the log but still fails the final check.
                    if (out->pixels[static_cast<size_t>(py * kDw + px)] != expected &&
                        ++failures <= 5)
                      ADD_FAILURE() << "rop " << std::hex << rop << std::dec << " at (" << x << ","
                                    << y << ") " << w << "x" << h << " from (" << sx << "," << sy
                                    << "), pixel (" << px << "," << py << ")";
                  }
              }
  EXPECT_EQ(failures, 0);
  gdi::DeleteDC(src);
  gdi::DeleteDC(dst);
  gdi::DeleteObject(srcBitmap);
  gdi::DeleteObject(dstBitmap);
}

TEST(BitBlt, AndAndOrAreBitwiseAndKeepTheOpaqueTopByte) {
  // The pairs are combined by position: 0x123456 with 0xFF00FF gives 0x120056 under AND and
  // 0xFF34FF under OR. 0xA5 and 0x5A share no bits and together fill the byte, so the last pair
  // gives all zeros or all ones.
  const uint32_t dstValues[] = {0x123456, 0xFFFFFF, 0x000000, 0xA5A5A5};
  const uint32_t srcValues[] = {0xFF00FF, 0x0F0F0F, 0x808080, 0x5A5A5A};
  for (uint32_t rop : {gdi::SRCAND, gdi::SRCPAINT}) {
    // New bitmaps are made for each operation, since the transfer overwrites the destination that
    // the other operation must start from.
    const gdi::HBITMAP db = gdi::CreateBitmapFromPixels(4, 1, dstValues);
    const gdi::HBITMAP sb = gdi::CreateBitmapFromPixels(4, 1, srcValues);
    const gdi::HDC d = gdi::CreateCompatibleDC(0), s = gdi::CreateCompatibleDC(0);
    gdi::SelectObject(d, db);
    gdi::SelectObject(s, sb);
    gdi::BitBlt(d, 0, 0, 4, 1, s, 0, 0, rop);
    // This refers to the surface's own vector, so it has to be compared before the context and the
    // bitmap are deleted.
    const auto& p = gdi::SurfaceOf(d)->pixels;
    if (rop == gdi::SRCAND) {
      EXPECT_EQ(p, (std::vector<uint32_t>{0xFF120056, 0xFF0F0F0F, 0xFF000000, 0xFF000000}));
    } else {
      EXPECT_EQ(p, (std::vector<uint32_t>{0xFFFF34FF, 0xFFFFFFFF, 0xFF808080, 0xFFFFFFFF}));
    }
    gdi::DeleteDC(d);
    gdi::DeleteDC(s);
    gdi::DeleteObject(db);
    gdi::DeleteObject(sb);
  }
}

// A transfer within one surface reads every source pixel before it is overwritten.
TEST(BitBlt, OverlappingTransferWithinOneSurfaceReadsTheOriginal) {
  struct Move {
    int x, y, sx, sy;
  };
  const Grid start = {"abcde", "fghij", "klmno", "pqrst"};
  // The moves go down and right, up and left, right, and down, so no single copying order suits
  // them all. For the first, a plain top-to-bottom copy would overwrite row 1 with "abc" before
  // reading it for row 2; the right result has rows "fabcj", "kfgho" and "pklmt".
  for (const Move m : {Move{1, 1, 0, 0}, Move{0, 0, 1, 1}, Move{2, 0, 0, 0}, Move{0, 1, 0, 0}}) {
    CharSurface s(start);
    gdi::BitBlt(s.dc, m.x, m.y, 3, 3, s.dc, m.sx, m.sy, gdi::SRCCOPY);
    // The expected grid takes its values from the untouched start, not from itself, as if the
    // block had been copied out first.
    Grid expected = start;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        if (m.y + y < 4 && m.x + x < 5)
          expected[static_cast<size_t>(m.y + y)][static_cast<size_t>(m.x + x)] =
              start[static_cast<size_t>(m.sy + y)][static_cast<size_t>(m.sx + x)];
    EXPECT_EQ(s.read(), expected) << "move to (" << m.x << "," << m.y << ")";
  }
}

TEST(BitBlt, InvalidHandlesAndOperationsDrawNothing) {
  CharSurface dst(kBlank);
  CharSurface src(kSource);
  const gdi::HDC empty = gdi::CreateCompatibleDC(0);  // no bitmap selected
  EXPECT_EQ(gdi::BitBlt(dst.dc, 0, 0, 3, 2, 0, 0, 0, gdi::SRCCOPY), 0);
  EXPECT_EQ(gdi::BitBlt(0, 0, 0, 3, 2, src.dc, 0, 0, gdi::SRCCOPY), 0);
  EXPECT_EQ(gdi::BitBlt(dst.dc, 0, 0, 3, 2, 987654, 0, 0, gdi::SRCCOPY), 0);
  EXPECT_EQ(gdi::BitBlt(dst.dc, 0, 0, 3, 2, empty, 0, 0, gdi::SRCCOPY), 0);
  EXPECT_EQ(gdi::BitBlt(empty, 0, 0, 3, 2, src.dc, 0, 0, gdi::SRCCOPY), 0);
  // A bitmap's handle is not a device context.
  EXPECT_EQ(gdi::BitBlt(dst.dc, 0, 0, 3, 2, src.bitmap, 0, 0, gdi::SRCCOPY), 0);
  // The handles are valid here, so it is the operation alone that is refused: a code other than
  // copy, AND and OR returns 0.
  EXPECT_EQ(gdi::BitBlt(dst.dc, 0, 0, 3, 2, src.dc, 0, 0, 0x00660046 /* SRCINVERT */), 0);
  // One comparison covers all the refused calls above, since none of them may leave a mark on the
  // destination.
  EXPECT_EQ(dst.read(), kBlank);
  gdi::DeleteDC(empty);
}

// A fixture that checks every test gives back what it created.
class Handles : public ::testing::Test {
 protected:
  // Must be declared before the count below, because members are initialised in order of
  // declaration and the count is read from this one.
  HandleCheck handles;
  // The count at the start of the test. Tests compare LiveBitmaps() with it plus their own
  // bitmaps, so bitmaps that already existed do not matter.
  const int bitmaps = handles.bitmaps();
};

TEST_F(Handles, DeleteObjectRightAfterSelectKeepsThePictureUntilTheContextGoes) {
  const uint32_t pixels[] = {0x112233, 0x445566};
  const gdi::HDC dc = gdi::CreateCompatibleDC(0);
  const gdi::HBITMAP bitmap = gdi::CreateBitmapFromPixels(2, 1, pixels);
  gdi::SelectObject(dc, bitmap);
  // Deleting a selected bitmap succeeds at once, but its pixels are released only when it leaves
  // the context. Until then it still counts as live.
  EXPECT_NE(gdi::DeleteObject(bitmap), 0);
  ASSERT_NE(gdi::SurfaceOf(dc), nullptr);
  EXPECT_EQ(gdi::SurfaceOf(dc)->pixels, (std::vector<uint32_t>{0xFF112233, 0xFF445566}));
  EXPECT_EQ(gdi::LiveBitmaps(), bitmaps + 1);

  // Still a working source and destination.
  CharSurface other(kBlank);
  EXPECT_NE(gdi::BitBlt(other.dc, 0, 0, 2, 1, dc, 0, 0, gdi::SRCCOPY), 0);
  EXPECT_EQ(gdi::SurfaceOf(other.dc)->pixels[1], 0xFF445566u);
  // A deleted bitmap is not handed out again, and a second delete is refused.
  EXPECT_EQ(gdi::SelectObject(other.dc, bitmap), 0);
  // The handle is dead to callers from the first delete on, even though the context still draws
  // from the picture.
  EXPECT_EQ(gdi::DeleteObject(bitmap), 0);

  EXPECT_NE(gdi::DeleteDC(dc), 0);
  // The total is the same as before CharSurface was made, but it now stands for another bitmap:
  // the deleted one went with its context.
  EXPECT_EQ(gdi::LiveBitmaps(), bitmaps + 1) << "only the CharSurface's bitmap is left";
}

TEST_F(Handles, SelectingAnotherBitmapFreesADeletedOne) {
  const gdi::HDC dc = gdi::CreateCompatibleDC(0);
  const gdi::HBITMAP first = gdi::CreateBitmap(2, 2, 0x010101);
  const gdi::HBITMAP second = gdi::CreateBitmap(3, 3, 0x020202);
  EXPECT_EQ(gdi::SelectObject(dc, first), 0) << "a new context has no bitmap";
  gdi::DeleteObject(first);
  // The previous bitmap's handle is returned although it was deleted earlier. Swapping it out is
  // what frees it, so the live count falls from two to one above the start.
  EXPECT_EQ(gdi::SelectObject(dc, second), first);
  EXPECT_EQ(gdi::LiveBitmaps(), bitmaps + 1);
  EXPECT_EQ(gdi::SurfaceOf(dc)->width, 3);
  gdi::DeleteDC(dc);
  // Not deleted, so it outlives its context.
  EXPECT_EQ(gdi::LiveBitmaps(), bitmaps + 1);
  EXPECT_NE(gdi::DeleteObject(second), 0);
}

TEST_F(Handles, ABitmapLivesInOneContextAtATime) {
  const gdi::HDC a = gdi::CreateCompatibleDC(0), b = gdi::CreateCompatibleDC(0);
  const gdi::HBITMAP bitmap = gdi::CreateBitmap(1, 1);
  gdi::SelectObject(a, bitmap);
  // Refused while the first context holds the bitmap, and the second context is left with no
  // surface.
  EXPECT_EQ(gdi::SelectObject(b, bitmap), 0);
  EXPECT_EQ(gdi::SurfaceOf(b), nullptr);
  EXPECT_EQ(gdi::SelectObject(a, bitmap), bitmap)
      << "selecting it again where it is changes nothing";
  gdi::DeleteDC(a);
  // Zero is ambiguous here: it means both a refusal and a success with no earlier bitmap to
  // return. The surface check that follows tells the two apart.
  EXPECT_EQ(gdi::SelectObject(b, bitmap), 0) << "b had no bitmap before";
  EXPECT_NE(gdi::SurfaceOf(b), nullptr) << "free again once its context is gone";
  gdi::DeleteDC(b);
  gdi::DeleteObject(bitmap);
}

TEST_F(Handles, UnknownHandlesAreRefused) {
  EXPECT_EQ(gdi::DeleteDC(0), 0);
  EXPECT_EQ(gdi::DeleteDC(123456789), 0);
  EXPECT_EQ(gdi::DeleteObject(0), 0);
  EXPECT_EQ(gdi::DeleteObject(123456789), 0);
  EXPECT_EQ(gdi::SelectObject(0, 0), 0);
  EXPECT_EQ(gdi::SurfaceOf(0), nullptr);
  EXPECT_EQ(gdi::SurfaceOf(-5), nullptr);
  const gdi::HDC dc = gdi::CreateCompatibleDC(0);
  EXPECT_GT(dc, 0);
  EXPECT_EQ(gdi::SelectObject(dc, 123456789), 0);
  // Context and bitmap handles are told apart, so passing one kind for the other is refused
  // instead of reaching some unrelated object.
  EXPECT_EQ(gdi::SelectObject(dc, dc), 0) << "a context is not a bitmap";
  EXPECT_NE(gdi::DeleteDC(dc), 0);
  EXPECT_EQ(gdi::DeleteDC(dc), 0) << "deleted twice";
}

TEST_F(Handles, NewBitmapsAreOpaqueAndRefuseImpossibleSizes) {
  // The three top bytes differ (00, 7F and FF), yet each must come back as FF with the colour
  // below it unchanged.
  const uint32_t pixels[] = {0x00ABCDEF, 0x7F010203, 0xFF000000};
  const gdi::HBITMAP fromPixels = gdi::CreateBitmapFromPixels(3, 1, pixels);
  const gdi::HBITMAP filled = gdi::CreateBitmap(2, 2, 0x00C0C0C0);
  const gdi::HDC a = gdi::CreateCompatibleDC(0), b = gdi::CreateCompatibleDC(0);
  gdi::SelectObject(a, fromPixels);
  gdi::SelectObject(b, filled);
  EXPECT_EQ(gdi::SurfaceOf(a)->pixels, (std::vector<uint32_t>{0xFFABCDEF, 0xFF010203, 0xFF000000}));
  EXPECT_EQ(gdi::SurfaceOf(b)->pixels, std::vector<uint32_t>(4, 0xFFC0C0C0));
  gdi::DeleteDC(a);
  gdi::DeleteDC(b);
  gdi::DeleteObject(fromPixels);
  gdi::DeleteObject(filled);

  EXPECT_EQ(gdi::CreateBitmap(0, 5), 0);
  EXPECT_EQ(gdi::CreateBitmap(5, -1), 0);
  // The product of these sizes does not fit in an int, so the size has to be refused before any
  // pixels are allocated. Each refused call returns 0 and leaves nothing to delete.
  EXPECT_EQ(gdi::CreateBitmap(INT_MAX, INT_MAX), 0);
  EXPECT_EQ(gdi::CreateBitmapFromPixels(1, 1, nullptr), 0);
}

}  // namespace

// The doubling transfer against the source doubled by hand, at placements that clip on every side
// and from source points that start in the middle of a doubled pixel.
struct DoubledPlacement {
  const char* name;
  // All values are in pixels of the doubled picture, the source corner included: sx = 1 starts at
  // the right half of the first source pixel.
  int x, y, width, height, sx, sy;
};

class BitBltDoubledPlacement : public ::testing::TestWithParam<DoubledPlacement> {};

TEST_P(BitBltDoubledPlacement, EachOperationMatchesABlitFromTheDoubledSource) {
  const DoubledPlacement& c = GetParam();
  constexpr int kSw = 3, kSh = 2, kDw = 7, kDh = 5;
  std::vector<uint32_t> source, doubled, target;
  for (int i = 0; i < kSw * kSh; ++i) source.push_back(0x123456u * static_cast<uint32_t>(i + 1));
  for (int y = 0; y < 2 * kSh; ++y)
    for (int x = 0; x < 2 * kSw; ++x)
      doubled.push_back(source[static_cast<size_t>(y / 2 * kSw + x / 2)]);
  for (int i = 0; i < kDw * kDh; ++i) target.push_back(0x0F0F0Fu * static_cast<uint32_t>(i % 9));
  for (uint32_t rop : {gdi::SRCCOPY, gdi::SRCAND, gdi::SRCPAINT}) {
    std::vector<gdi::HBITMAP> bitmaps;
    // Makes a context holding a new bitmap and records the bitmap's handle, since the context
    // alone is returned and the bitmaps must be deleted separately at the end.
    const auto surface = [&bitmaps](int w, int h, const std::vector<uint32_t>& px) {
      const gdi::HDC dc = gdi::CreateCompatibleDC(0);
      bitmaps.push_back(gdi::CreateBitmapFromPixels(w, h, px.data()));
      gdi::SelectObject(dc, bitmaps.back());
      return dc;
    };
    const gdi::HDC src = surface(kSw, kSh, source), big = surface(2 * kSw, 2 * kSh, doubled);
    // Two equal targets, so that the doubling transfer and the plain one start from the same
    // pixels and any difference comes from the transfer.
    const gdi::HDC got = surface(kDw, kDh, target), want = surface(kDw, kDh, target);
    gdi::BitBltDoubled(got, c.x, c.y, c.width, c.height, src, c.sx, c.sy, rop);
    gdi::BitBlt(want, c.x, c.y, c.width, c.height, big, c.sx, c.sy, rop);
    EXPECT_EQ(gdi::SurfaceOf(got)->pixels, gdi::SurfaceOf(want)->pixels) << std::hex << rop;
    for (gdi::HDC dc : {src, big, got, want}) gdi::DeleteDC(dc);
    for (gdi::HBITMAP bitmap : bitmaps) gdi::DeleteObject(bitmap);
  }
}

// From an odd point, sx = 1 and width 5 take doubled columns 1 to 5, which are source columns 0,
// 1, 1, 2, 2. Past the source, the 9 x 9 block exceeds the 7 x 5 target, and from (3, 2) just 3 x
// 2 doubled pixels remain to be drawn. From (-1, -1), the block's first row and column keep the
// target's pixels.
INSTANTIATE_TEST_SUITE_P(Table, BitBltDoubledPlacement,
                         ::testing::Values(DoubledPlacement{"Inside", 1, 1, 6, 4, 0, 0},
                                           DoubledPlacement{"OverTheTopLeft", -3, -1, 6, 4, 0, 0},
                                           DoubledPlacement{"OverTheBottomRight", 4, 3, 6, 4, 0, 0},
                                           DoubledPlacement{"FromAnOddPoint", 0, 0, 5, 3, 1, 1},
                                           DoubledPlacement{"PastTheSource", 0, 0, 9, 9, 3, 2},
                                           DoubledPlacement{"NegativeSourcePoint", 2, 2, 4, 4, -1,
                                                            -1}),
                         [](const auto& param) { return std::string(param.param.name); });

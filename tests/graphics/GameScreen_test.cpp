// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphics/GameScreen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QRegion>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <limits>
#include <memory>

#include "graphics/RectSet.h"
#include "platform/BmpBytes.h"
#include "platform/PictureBox.h"
#include "platform/gdiSurfaces.h"
#include "support/MessageBoxes.h"

namespace {

// Draws small bitmaps through GameScreen and compares the front's surface with frames spelled as
// letter grids, one letter per pixel. A frame runs clearBuffer, then draw for each sprite and mask
// pair, then drawBuffer; draw composes on the front itself, so several tests look at it before
// drawBuffer. The fixtures write pictures into a temporary directory and keep the two picture
// boxes that the screen is loaded with. Further suites check which rectangles a show repaints, how
// RectSet joins rectangles, and how sprites and background are composed at twice the density.
constexpr int kW = 8, kH = 6;
constexpr uint32_t kGreen = 0x00FF00, kRed = 0xFF0000, kGrey = 0x808080, kWhite = 0xFFFFFF;

// A background whose every pixel differs and has bits in all three channels.
uint32_t background(int x, int y) {
  // The value depends on the coordinates alone, so a shifted copy or a wrong row stride shows up
  // as a difference. Pixel (1,0) is 0x207011 and (3,1) is 0x216022.
  return 0x200000u + 0x1000u * static_cast<uint32_t>(x * 7 + y) +
         0x11u * static_cast<uint32_t>(y + 1);
}

using Grid = std::vector<std::string>;

// A 3 x 3 plus: the mask is black on the plus and white around it, the sprite is the colour on the
// plus and black around it, as the game's pictures are.
const Grid kPlus = {".#.", "###", ".#."};

// Flattens the grid row by row from the top. A mask passes 0 for '#' and white for the rest; a
// sprite passes its colour for '#' and 0 for the rest.
std::vector<uint32_t> fromGrid(const Grid& grid, uint32_t on, uint32_t off) {
  std::vector<uint32_t> out;
  for (const auto& row : grid)
    for (char c : row) out.push_back(c == '#' ? on : off);
  return out;
}

// Expected frames as pictures: b background, g the buffer's initial grey, K black, G green, R red,
// o green ORed onto the background (no hole cut), W white.
uint32_t expectedPixel(char c, int x, int y) {
  // Each case sets the top byte to 0xFF because showsFrame compares whole 32-bit surface pixels,
  // alpha included.
  switch (c) {
    case 'b':
      return 0xFF000000u | background(x, y);
    case 'g':
      return 0xFF000000u | kGrey;
    case 'K':
      return 0xFF000000u;
    case 'G':
      return 0xFF000000u | kGreen;
    case 'R':
      return 0xFF000000u | kRed;
    case 'o':
      // What a transfer without a hole leaves: the sprite's bits are ORed onto an untouched
      // background. At (3,1) that is 0x216022 | 0x00FF00 = 0x21FF22.
      return 0xFF000000u | background(x, y) | kGreen;
    default:
      // A letter that has no case above also ends up here and is expected to be white.
      return 0xFF000000u | kWhite;
  }
}

::testing::AssertionResult showsFrame(gdi::HDC dc, const Grid& expected) {
  // Collects the coordinates of each differing pixel instead of stopping at the first, so a
  // failure shows the shape of the error. Only the grid's own extent is compared, and the grid
  // must fit inside the surface.
  const gdi::Surface* s = gdi::SurfaceOf(dc);
  if (!s) return ::testing::AssertionFailure() << "no surface";
  std::string diff;
  for (int y = 0; y < static_cast<int>(expected.size()); ++y) {
    const auto& row = expected[static_cast<size_t>(y)];
    for (int x = 0; x < static_cast<int>(row.size()); ++x)
      if (s->pixels[static_cast<size_t>(y * s->width + x)] !=
          expectedPixel(row[static_cast<size_t>(x)], x, y))
        diff += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
  }
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixels differ at" << diff;
}

// Defined ahead of the parameter tables below, which copy it in as the expected frame of the
// placements that show nothing.
const Grid kBare(kH, std::string(kW, 'b'));

// The play field as the game sets it up: the front loaded with the background (so it is the
// field's size), a hidden buffer holding a grey picture of the same size.
class GameScreenTest : public ::testing::Test {
 protected:
  // The order matters: both boxes need their pictures before screen.load is handed them. The grey
  // in the buffer differs from each background pixel, so a test can tell which of the two a pixel
  // came from.
  void SetUp() override {
    std::vector<uint32_t> bg;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) bg.push_back(background(x, y));
    backgroundFile = save("BackGround.bmp", bmp::truecolour(kW, kH, 24, false, bg));
    ASSERT_TRUE(front.loadPicture(backgroundFile));
    QImage grey(kW, kH, QImage::Format_RGB32);
    grey.fill(QColor::fromRgb(kGrey));
    buffer.setPicture(grey);
    buffer.hide();
    screen.load(front, buffer, backgroundFile);

    // A draw ANDs the mask onto the field and then ORs the sprite. Black in the mask cuts a hole
    // for the colour, while white in the mask with black in the sprite leaves the pixel as it was.
    plusMask = loaded("mask.bmp", 3, 3, fromGrid(kPlus, 0, kWhite), 3, 3);
    greenPlus = loaded("green.bmp", 3, 3, fromGrid(kPlus, kGreen, 0), 3, 3);
    redPlus = loaded("red.bmp", 3, 3, fromGrid(kPlus, kRed, 0), 3, 3);
  }

  // Returns the full path inside the temporary directory, ready to be passed to a load.
  std::string save(const std::string& name, const bmp::File& f) {
    const std::string p = QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    bmp::write(p, bmp::encode(f));
    return p;
  }
  // width and height describe the file, Xsize and Ysize the rectangle a transfer covers. They are
  // separate so that tests can make the two disagree. rgb has to hold width * height pixels.
  std::unique_ptr<MemoryDC> loaded(const std::string& name, int width, int height,
                                   const std::vector<uint32_t>& rgb, int16_t Xsize, int16_t Ysize) {
    auto picture = std::make_unique<MemoryDC>();
    picture->load(save(name, bmp::truecolour(width, height, 24, true, rgb)), Xsize, Ysize);
    return picture;
  }
  // Loads a name that no test writes. The picture keeps its nominal size but has no pixels, and
  // the attempt raises one "Failure in creating dc" message, which a test that counts messages has
  // to expect.
  std::unique_ptr<MemoryDC> failed(int16_t Xsize, int16_t Ysize) {
    auto picture = std::make_unique<MemoryDC>();
    picture->load(QDir(dir.path()).filePath("missing.bmp").toStdString(), Xsize, Ysize);
    return picture;
  }

  // Members are destroyed in reverse order: the pictures go first, then the screen, then the boxes
  // it was loaded with, and the directory last.
  QTemporaryDir dir;
  MessageBoxes messages;
  std::string backgroundFile;
  PictureBox front;
  PictureBox buffer;
  GameScreen screen;
  std::unique_ptr<MemoryDC> plusMask, greenPlus, redPlus;
};

TEST_F(GameScreenTest, ClearThenShowGivesTheBareBackground) {
  // Braces still select the count constructor here, kH copies of the row, because an int does not
  // convert to a std::string.
  EXPECT_TRUE(showsFrame(front.hDC(), {kH, std::string(kW, 'b')}));  // the loaded picture
  EXPECT_TRUE(showsFrame(buffer.hDC(), {kH, std::string(kW, 'g')}));
  // Without a clear the front takes over the buffer's picture, so it turns from background to
  // grey.
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(front.hDC(), {kH, std::string(kW, 'g')})) << "nothing cleared yet";
  screen.clearBuffer();
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(front.hDC(), kBare));
  EXPECT_TRUE(messages.all().empty());
}

struct Placement {
  const char* name;
  // The field position of the sprite's top-left corner; it may be negative or lie beyond the
  // field.
  int16_t x, y;
  Grid expected;
};

class GameScreenPlacement : public GameScreenTest,
                            public ::testing::WithParamInterface<Placement> {};

// Expects the part outside the field to be cut off without shifting the part inside. The clear
// comes first, so the pixels around the sprite are background and not the buffer's grey.
TEST_P(GameScreenPlacement, AMaskedSpriteShowsOnlyItsPartInsideTheField) {
  screen.clearBuffer();
  screen.draw(*greenPlus, *plusMask, GetParam().x, GetParam().y);
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(front.hDC(), GetParam().expected));
  EXPECT_TRUE(showsFrame(front.hDC(), GetParam().expected));
}

// At (-1,-1) the plus cells (1,1), (2,1) and (1,2) land on (0,0), (1,0) and (0,1), which gives
// "GG" above "G". The wholly outside cases touch the edge exactly: x = -3 ends at column -1 and x
// = 8 starts just past column 7. The far cases are the limits of int16_t, where adding the
// sprite's width to 32767 needs a wider type.
INSTANTIATE_TEST_SUITE_P(
    Table, GameScreenPlacement,
    ::testing::Values(
        Placement{"inside",
                  2,
                  1,
                  {"bbbbbbbb", "bbbGbbbb", "bbGGGbbb", "bbbGbbbb", "bbbbbbbb", "bbbbbbbb"}},
        Placement{"partlyTopLeft",
                  -1,
                  -1,
                  {"GGbbbbbb", "Gbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb"}},
        Placement{"partlyLeft",
                  -2,
                  2,
                  {"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "Gbbbbbbb", "bbbbbbbb", "bbbbbbbb"}},
        Placement{"partlyTop",
                  2,
                  -2,
                  {"bbbGbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb"}},
        Placement{"partlyRight",
                  7,
                  2,
                  {"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbG", "bbbbbbbb", "bbbbbbbb"}},
        Placement{"partlyBottom",
                  2,
                  5,
                  {"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbGbbbb"}},
        Placement{"partlyBottomRight",
                  6,
                  4,
                  {"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbG", "bbbbbbGG"}},
        Placement{"whollyLeft", -3, 0, kBare}, Placement{"whollyRight", 8, 0, kBare},
        Placement{"whollyAbove", 0, -3, kBare}, Placement{"whollyBelow", 0, 6, kBare},
        Placement{"farNegative", -32768, -32768, kBare},
        Placement{"farPositive", 32767, 32767, kBare}),
    [](const ::testing::TestParamInfo<Placement>& param) { return std::string(param.param.name); });

// The two pluses overlap at (3,2) and (4,2), which take the colour drawn last. Pixel (3,1) stays
// green in both orders although it lies in the red picture's rectangle, because the red mask is
// white there and the red sprite black.
TEST_F(GameScreenTest, TheLaterSpriteLiesOnTopWhereItsMaskIsBlack) {
  screen.clearBuffer();
  screen.draw(*greenPlus, *plusMask, 2, 1);
  screen.draw(*redPlus, *plusMask, 3, 1);
  EXPECT_TRUE(showsFrame(front.hDC(),
                         {"bbbbbbbb", "bbbGRbbb", "bbGRRRbb", "bbbGRbbb", "bbbbbbbb", "bbbbbbbb"}));
  screen.clearBuffer();
  screen.draw(*redPlus, *plusMask, 3, 1);
  screen.draw(*greenPlus, *plusMask, 2, 1);
  EXPECT_TRUE(showsFrame(front.hDC(),
                         {"bbbbbbbb", "bbbGRbbb", "bbGGGRbb", "bbbGRbbb", "bbbbbbbb", "bbbbbbbb"}));
  // Where they overlapped and where only one lay, the clear brings the background back.
  screen.clearBuffer();
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(front.hDC(), kBare));
}

// A picture that failed to load draws nothing; the other half of the pair still draws.
TEST_F(GameScreenTest, AFailedSpriteOrMaskLeavesOnlyTheOtherHalf) {
  // The two pictures miss different halves of the transfer. Without the sprite the mask still cuts
  // a black hole (K); without the mask the green is ORed onto the background (o).
  const auto noSprite = failed(3, 3);
  const auto noMask = failed(3, 3);
  EXPECT_EQ(messages.count(QStringLiteral("Failure in creating dc")), 2);
  screen.clearBuffer();
  screen.draw(*noSprite, *plusMask, 2, 1);
  EXPECT_TRUE(showsFrame(front.hDC(),
                         {"bbbbbbbb", "bbbKbbbb", "bbKKKbbb", "bbbKbbbb", "bbbbbbbb", "bbbbbbbb"}));
  screen.clearBuffer();
  screen.draw(*greenPlus, *noMask, 2, 1);
  EXPECT_TRUE(showsFrame(front.hDC(),
                         {"bbbbbbbb", "bbbobbbb", "bbooobbb", "bbbobbbb", "bbbbbbbb", "bbbbbbbb"}));
  screen.clearBuffer();
  screen.draw(*noSprite, *noMask, 2, 1);
  EXPECT_TRUE(showsFrame(front.hDC(), kBare));
}

TEST_F(GameScreenTest, EachTransferUsesItsOwnSourcesSize) {
  // The files are three pixels wide but the transfers cover two, so the third column of one half
  // is left out.
  const auto narrowMask = loaded("narrowMask.bmp", 3, 3, fromGrid(kPlus, 0, kWhite), 2, 3);
  const auto narrowSprite = loaded("narrowSprite.bmp", 3, 3, fromGrid(kPlus, kGreen, 0), 2, 3);
  screen.clearBuffer();
  // The plus's right arm lands on (4,2), in the column the mask does not reach. No hole is cut
  // there, so the green mixes with the background.
  screen.draw(*greenPlus, *narrowMask, 2, 1);
  EXPECT_TRUE(showsFrame(front.hDC(),
                         {"bbbbbbbb", "bbbGbbbb", "bbGGobbb", "bbbGbbbb", "bbbbbbbb", "bbbbbbbb"}));
  screen.clearBuffer();
  // The reverse case: the hole at (4,2) is cut but no colour fills it, so the pixel stays black.
  screen.draw(*narrowSprite, *plusMask, 2, 1);
  EXPECT_TRUE(showsFrame(front.hDC(),
                         {"bbbbbbbb", "bbbGbbbb", "bbGGKbbb", "bbbGbbbb", "bbbbbbbb", "bbbbbbbb"}));
}

// Transfers copy the top-left Xsize x Ysize of a picture, whatever the file's own size.
TEST_F(GameScreenTest, APictureLargerThanItsSizeShowsItsTopLeftCorner) {
  // The top-left 3 x 3 is the plain plus. The extra rows and columns carry further '#' cells, so a
  // transfer reaching past 3 x 3 would leave visible green.
  const Grid bigPlus = {".#.##", "#####", ".#.##", "#####", "#####"};
  const auto bigMask = loaded("bigMask.bmp", 5, 5, fromGrid(bigPlus, 0, kWhite), 3, 3);
  const auto bigSprite = loaded("bigSprite.bmp", 5, 5, fromGrid(bigPlus, kGreen, 0), 3, 3);
  screen.clearBuffer();
  screen.draw(*bigSprite, *bigMask, 2, 1);
  EXPECT_TRUE(showsFrame(front.hDC(),
                         {"bbbbbbbb", "bbbGbbbb", "bbGGGbbb", "bbbGbbbb", "bbbbbbbb", "bbbbbbbb"}));
}

TEST_F(GameScreenTest, APictureSmallerThanItsSizeDrawsOnlyItself) {
  // The stated size reaches far beyond both the file and the field. From (2,1) the clipped
  // rectangle runs to the field's far corner, yet pixels with no source must stay as they were.
  const auto roomyMask = loaded("roomyMask.bmp", 3, 3, fromGrid(kPlus, 0, kWhite), 140, 148);
  const auto roomySprite = loaded("roomySprite.bmp", 3, 3, fromGrid(kPlus, kGreen, 0), 140, 148);
  screen.clearBuffer();
  screen.draw(*roomySprite, *roomyMask, 2, 1);
  EXPECT_TRUE(showsFrame(front.hDC(),
                         {"bbbbbbbb", "bbbGbbbb", "bbGGGbbb", "bbbGbbbb", "bbbbbbbb", "bbbbbbbb"}));
}

// The frame is composed on the front itself; the buffer lends its first picture and is left alone
// from then on.
TEST_F(GameScreenTest, FramesAreComposedOnTheFrontAndTheBufferOnlyLendsItsFirstPicture) {
  // No clear has run yet, so the plus lies on the grey taken from the buffer.
  screen.draw(*greenPlus, *plusMask, 2, 1);
  EXPECT_TRUE(showsFrame(front.hDC(),
                         {"gggggggg", "gggGgggg", "ggGGGggg", "gggGgggg", "gggggggg", "gggggggg"}))
      << "the first draw lies over the buffer's picture";
  // This clear has to cover the whole field and not just the plus's rectangle, since the grey
  // around it must go too.
  screen.clearBuffer();
  screen.draw(*redPlus, *plusMask, 4, 3);
  EXPECT_TRUE(showsFrame(front.hDC(),
                         {"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbRbb", "bbbbRRRb", "bbbbbRbb"}))
      << "the first clear restores the whole field";
  EXPECT_TRUE(showsFrame(buffer.hDC(), {kH, std::string(kW, 'g')}));
  // A copy of the pixels, so the comparison below is against the state before the two shows and
  // not against the live surface.
  const std::vector<uint32_t> shown = gdi::SurfaceOf(front.hDC())->pixels;
  screen.drawBuffer();
  screen.drawBuffer();
  EXPECT_EQ(gdi::SurfaceOf(front.hDC())->pixels, shown) << "showing changes no pixel";
}

// drawBuffer repaints the visible field at once, without waiting for the event loop.
TEST_F(GameScreenTest, DrawBufferRepaintsTheVisibleFieldAtOnce) {
  // A hidden widget gets no paint events, so the window must be exposed before the counting
  // starts.
  front.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&front));
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      // Returning false passes the event on, so the widget still paints itself and the grab below
      // has something to show.
      return false;
    }
  } counter;
  front.installEventFilter(&counter);
  screen.clearBuffer();
  screen.draw(*greenPlus, *plusMask, 2, 1);
  screen.drawBuffer();
  // The test does not run the event loop between installing the filter and this check, so a paint
  // counted here happened within the calls above. More than one is allowed.
  EXPECT_GE(counter.paints, 1);
  // Taken off before the grab, which renders the widget again.
  front.removeEventFilter(&counter);
  const QImage seen = front.grab().toImage();
  // The picture starts inside the widget's frame, so field coordinates are offset by the corner of
  // the contents.
  const QPoint inner = front.contentsRect().topLeft();
  // The plus drawn at (2,1) has its centre at (3,2).
  EXPECT_EQ(seen.pixel(inner + QPoint(3, 2)), 0xFF000000u | kGreen);
  EXPECT_EQ(seen.pixel(inner + QPoint(0, 0)), 0xFF000000u | background(0, 0));
  EXPECT_EQ(seen.pixel(inner + QPoint(7, 5)), 0xFF000000u | background(7, 5));
}

// The field's size comes from the front: of a larger buffer only the field's part is taken over.
TEST(GameScreenSize, FullFieldCopiesCoverTheFrontsInnerSizeOnly) {
  // Three sizes meet here: the front is 8 x 6, the buffer 10 x 8 and the background file 11 x 9.
  // The front's size must win.
  QTemporaryDir dir;
  MessageBoxes messages;
  std::vector<uint32_t> bg;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) bg.push_back(background(x, y));
  const std::string file = QDir(dir.path()).filePath("BackGround.bmp").toStdString();
  // A background larger than the field: only its top-left corner is used.
  std::vector<uint32_t> bigBg;
  // The rows are 11 pixels long and coloured by coordinate. Reading them with the field's width of
  // 8 would shift each row after the first and fail the comparison.
  for (int y = 0; y < kH + 3; ++y)
    for (int x = 0; x < kW + 3; ++x) bigBg.push_back(background(x, y));
  bmp::write(file, bmp::encode(bmp::truecolour(kW + 3, kH + 3, 24, false, bigBg)));
  PictureBox front, buffer;
  QImage frontPicture(kW, kH, QImage::Format_RGB32), big(kW + 2, kH + 2, QImage::Format_RGB32);
  frontPicture.fill(Qt::black);
  big.fill(QColor::fromRgb(kGrey));
  front.setPicture(frontPicture);
  buffer.setPicture(big);
  GameScreen screen;
  screen.load(front, buffer, file);
  screen.clearBuffer();
  screen.drawBuffer();
  const gdi::Surface* f = gdi::SurfaceOf(front.hDC());
  // These stop the test on a wrong size, so the frame comparison below indexes a surface of the
  // size it expects.
  ASSERT_EQ(f->width, kW);
  ASSERT_EQ(f->height, kH);
  EXPECT_TRUE(showsFrame(front.hDC(), kBare));
  EXPECT_TRUE(messages.all().empty());
}

TEST(GameScreenSize, AMissingBackgroundLeavesTheBufferUnclearedAndPlayGoesOn) {
  QTemporaryDir dir;
  MessageBoxes messages;
  PictureBox front, buffer;
  QImage black(kW, kH, QImage::Format_RGB32), grey(kW, kH, QImage::Format_RGB32);
  black.fill(Qt::black);
  grey.fill(QColor::fromRgb(kGrey));
  front.setPicture(black);
  buffer.setPicture(grey);
  GameScreen screen;
  // The file was never written, so the load reports one message and the screen has no background
  // to clear with.
  screen.load(front, buffer, QDir(dir.path()).filePath("BackGround.bmp").toStdString());
  EXPECT_EQ(messages.count(QStringLiteral("Failure in creating dc")), 1);
  EXPECT_EQ(messages.all().size(), 1u);
  // With no background the clear changes nothing, and the show still brings the buffer's grey to
  // the front.
  screen.clearBuffer();
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(front.hDC(), {kH, std::string(kW, 'g')}));
}

}  // namespace

// What a frame drew must be gone after the next clear, however the sprite and its mask differ:
// each transfer's rectangle counts at its own size, clipped, even when its picture is missing.
struct Leftover {
  const char* name;
  // Side of a solid square, in pixels. The transfer is given the same size as the file.
  int spriteSize;  // 0: the sprite failed to load
  int maskSize;    // 0: the mask failed to load
  int16_t x, y;
};

class GameScreenLeftover : public GameScreenTest, public ::testing::WithParamInterface<Leftover> {};

TEST_P(GameScreenLeftover, TheNextClearRestoresEverythingAFrameDrew) {
  const Leftover& c = GetParam();
  // A solid square, so each pixel the transfers touch changes visibly and anything not restored
  // shows.
  const auto square = [](int size, uint32_t colour) {
    return std::vector<uint32_t>(static_cast<size_t>(size * size), colour);
  };
  // A size of 0 selects the picture that failed to load, which still has a nominal 3 x 3 size.
  auto sprite = c.spriteSize
                    ? loaded("s.bmp", c.spriteSize, c.spriteSize, square(c.spriteSize, kRed),
                             static_cast<int16_t>(c.spriteSize), static_cast<int16_t>(c.spriteSize))
                    : failed(3, 3);
  auto mask = c.maskSize
                  ? loaded("m.bmp", c.maskSize, c.maskSize, square(c.maskSize, 0),
                           static_cast<int16_t>(c.maskSize), static_cast<int16_t>(c.maskSize))
                  : failed(3, 3);
  screen.clearBuffer();
  screen.draw(*sprite, *mask, c.x, c.y);
  screen.drawBuffer();
  // Guards the test itself: if the frame had drawn nothing, the restore below would prove nothing.
  EXPECT_FALSE(showsFrame(front.hDC(), kBare)) << "the sprite or its mask shows";
  screen.clearBuffer();
  // Checked before the show, because the clear restores the front directly.
  EXPECT_TRUE(showsFrame(front.hDC(), kBare));
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(front.hDC(), kBare));
}

// In the first row the mask covers (1,1) to (5,5) and the sprite only (1,1) to (2,2), so restoring
// by the sprite's size would leave black behind. Over the top-left corner a 4 x 4 square at
// (-2,-3) shows just the two pixels (0,0) and (1,0).
INSTANTIATE_TEST_SUITE_P(Table, GameScreenLeftover,
                         ::testing::Values(Leftover{"MaskLargerThanSprite", 2, 5, 1, 1},
                                           Leftover{"SpriteLargerThanMask", 5, 2, 2, 0},
                                           Leftover{"SpriteMissing", 0, 4, 3, 2},
                                           Leftover{"MaskMissing", 4, 0, 3, 2},
                                           Leftover{"OverTheTopLeftCorner", 4, 4, -2, -3},
                                           Leftover{"OverTheBottomRightCorner", 4, 4, 6, 4}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(GameScreenTest, AFrameRepaintsWhatChangedSinceTheLastShowAndNothingWhenPaused) {
  // Shows the grey first, so that the next clear changes the whole field and the show after it
  // must report one rectangle of the field's size.
  screen.drawBuffer();  // the whole first frame
  screen.clearBuffer();
  screen.drawBuffer();
  const QRect whole(0, 0, kW, kH);
  ASSERT_EQ(screen.Repainted().size(), 1);
  EXPECT_EQ(*screen.Repainted().begin(), whole) << "the buffer's own picture was cleared away";

  screen.clearBuffer();
  screen.draw(*greenPlus, *plusMask, 5, 3);
  screen.drawBuffer();
  ASSERT_EQ(screen.Repainted().size(), 1);
  EXPECT_EQ(*screen.Repainted().begin(), QRect(5, 3, 3, 3));

  // The plus moves: where it was and where it is.
  screen.clearBuffer();
  screen.draw(*greenPlus, *plusMask, 4, 3);
  screen.drawBuffer();
  // Joined into a region because the old and new places may be reported as one rectangle or as
  // several. Columns 5 to 7 and 4 to 6 together span 4 to 7, hence the width of 4.
  QRegion repainted;
  for (const QRect& r : screen.Repainted()) repainted += r;
  EXPECT_EQ(repainted.boundingRect(), QRect(4, 3, 4, 3));

  // Nothing was cleared or drawn since the previous show, so the list of repainted rectangles must
  // be empty and not a leftover of the last frame.
  screen.drawBuffer();  // a paused frame
  EXPECT_TRUE(screen.Repainted().empty());
}

// A picture whose edges change nothing (mask white, sprite black) is drawn, restored and repainted
// only where it does change something; an edge where the sprite still has colour counts.
struct Margin {
  const char* name;
  // Both grids must have the same size, since the test takes width and height from the mask alone.
  Grid mask, sprite;  // '#': black in the mask, green in the sprite; '.': white / black
  int16_t x, y;
  QRect repainted;  // in field pixels; empty when the pair changes nothing at all
  Grid expected;
};

class GameScreenMargin : public GameScreenTest, public ::testing::WithParamInterface<Margin> {};

TEST_P(GameScreenMargin, OnlyWhereThePairChangesAPixelIsDrawnAndRepainted) {
  const Margin& m = GetParam();
  const int w = static_cast<int>(m.mask[0].size()), h = static_cast<int>(m.mask.size());
  const auto mask = loaded("wide-mask.bmp", w, h, fromGrid(m.mask, 0, kWhite),
                           static_cast<int16_t>(w), static_cast<int16_t>(h));
  const auto sprite = loaded("wide-green.bmp", w, h, fromGrid(m.sprite, kGreen, 0),
                             static_cast<int16_t>(w), static_cast<int16_t>(h));
  // Two shows with a clear between them use up the repaint of the whole field. The show after the
  // draw then reports the pair alone.
  screen.drawBuffer();
  screen.clearBuffer();
  screen.drawBuffer();
  screen.clearBuffer();
  screen.draw(*sprite, *mask, m.x, m.y);
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(front.hDC(), m.expected));
  QRegion repainted;
  for (const QRect& r : screen.Repainted()) repainted += r;
  // Compares the exact area, not a bounding box, so a repainted neutral edge fails the test.
  EXPECT_EQ(repainted, QRegion(m.repainted));
  // Moved away, the field is bare again: what the pair drew was restored.
  screen.clearBuffer();
  // The pictures are at most five pixels wide, so at (-20,-20) they miss the field. What this show
  // repaints is therefore just the place restored, the same rectangle as before.
  screen.draw(*sprite, *mask, -20, -20);
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(front.hDC(), kBare));
  repainted = QRegion();
  for (const QRect& r : screen.Repainted()) repainted += r;
  EXPECT_EQ(repainted, QRegion(m.repainted));
}

// The plus with a neutral edge of one pixel around it.
const Grid kFramedPlus = {".....", "..#..", ".###.", "..#..", "....."};

// The stray green in the second row is cell (4,4), which at (1,0) lands on (5,4). It stretches the
// area from 3 x 3 to 4 x 4 and shows as 'o' because its mask is white. In the clipped row the plus
// proper starts at (6,4), and 2 x 2 of it remains inside the field.
INSTANTIATE_TEST_SUITE_P(
    Table, GameScreenMargin,
    ::testing::Values(
        Margin{"NeutralEdgesAreLeftOut",
               kFramedPlus,
               kFramedPlus,
               1,
               0,
               {2, 1, 3, 3},
               {"bbbbbbbb", "bbbGbbbb", "bbGGGbbb", "bbbGbbbb", "bbbbbbbb", "bbbbbbbb"}},
        Margin{"ColourUnderAWhiteMaskCounts",
               kFramedPlus,
               {".....", "..#..", ".###.", "..#..", "....#"},
               1,
               0,
               {2, 1, 4, 4},
               {"bbbbbbbb", "bbbGbbbb", "bbGGGbbb", "bbbGbbbb", "bbbbbobb", "bbbbbbbb"}},
        Margin{"AHoleOnlyInTheMaskCounts",
               {"#....", ".....", ".....", ".....", "....."},
               {".....", ".....", ".....", ".....", "....."},
               4,
               2,
               {4, 2, 1, 1},
               {"bbbbbbbb", "bbbbbbbb", "bbbbKbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb"}},
        Margin{"ClippedByTheFieldsEdge",
               kFramedPlus,
               kFramedPlus,
               5,
               3,
               {6, 4, 2, 2},
               {"bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbG", "bbbbbbGG"}},
        Margin{"ChangingNothingDrawsNothing",
               {".....", ".....", "....."},
               {".....", ".....", "....."},
               1,
               1,
               {},
               kBare}),
    [](const auto& param) { return std::string(param.param.name); });

// Coalescing: whatever is joined, every rectangle added stays covered.
struct Coalescing {
  const char* name;
  std::vector<QRect> added;
  // The area that one more rectangle is worth. A pair is joined even within the limit when the
  // join wastes less than this.
  int64_t overhead;
  std::vector<QRect> expected;
};

class RectSetCoalesce : public ::testing::TestWithParam<Coalescing> {};

// Checks the resulting rectangles exactly, with the limit fixed at two.
TEST_P(RectSetCoalesce, JoinsIntoAtMostTwoThatCoverEveryRectangle) {
  RectSet set;
  for (const QRect& r : GetParam().added) set.add(r);
  set.coalesce(2, GetParam().overhead);
  std::vector<QRect> got(set.begin(), set.end());
  // Sorted by top, then left, because this table is about which rectangles remain and not about
  // their order in the set.
  std::sort(got.begin(), got.end(), [](const QRect& a, const QRect& b) {
    return std::pair(a.top(), a.left()) < std::pair(b.top(), b.left());
  });
  EXPECT_EQ(got, GetParam().expected);
}

// Waste is the bounding area minus both areas plus their overlap. At (0,0) and (20,0) it is 300 -
// 200 = 100, below 1000, so they join; at (500,300) it is 510 * 310 - 200 = 157900, so they stay
// apart. The overlapping pair wastes 225 - 200 + 25 = 50. With three, the limit forces a join and
// the neighbours waste least, 220 - 200 = 20.
INSTANTIATE_TEST_SUITE_P(
    Table, RectSetCoalesce,
    ::testing::Values(
        Coalescing{"FarApartStayTwo",
                   {{0, 0, 10, 10}, {500, 300, 10, 10}},
                   1000,
                   {{0, 0, 10, 10}, {500, 300, 10, 10}}},
        Coalescing{"FarApartJoinWhenARectangleCostsMore",
                   {{0, 0, 10, 10}, {20, 0, 10, 10}},
                   1000,
                   {{0, 0, 30, 10}}},
        Coalescing{"OverlappingJoin", {{0, 0, 10, 10}, {5, 5, 10, 10}}, 1000, {{0, 0, 15, 15}}},
        Coalescing{"ThreeBecomeTheTwoThatWasteLeast",
                   {{0, 0, 10, 10}, {12, 0, 10, 10}, {400, 300, 10, 10}},
                   0,
                   {{0, 0, 22, 10}, {400, 300, 10, 10}}},
        Coalescing{"ContainedOnesVanish",
                   {{2, 2, 3, 3}, {0, 0, 10, 10}, {1, 1, 2, 2}},
                   0,
                   {{0, 0, 10, 10}}},
        Coalescing{"EmptyOnesAreIgnored", {{0, 0, 0, 5}, {3, 3, 1, 1}}, 0, {{3, 3, 1, 1}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RectSet, AFullSetStillCoversEveryRectangleAdded) {
  RectSet set;
  QRegion added;
  // Adds three times the capacity, so the set must make room while it is being filled. The steps
  // 37 and 53 scatter the positions, and the sizes vary from 5 x 4 to 11 x 8.
  for (int i = 0; i < 3 * RectSet::kCapacity; ++i) {
    const QRect r((i * 37) % 580, (i * 53) % 380, 5 + i % 7, 4 + i % 5);
    set.add(r);
    added += r;
  }
  QRegion covered;
  for (const QRect& r : set) covered += r;
  // One-sided on purpose: joined rectangles may cover more than was added, but nothing added may
  // be uncovered.
  EXPECT_TRUE((added - covered).isEmpty());
}

// Joining many rectangles keeps the pairs' wastes from join to join; the choices must be those of
// working every pair out afresh before each join (here with QRect's own operations), join for join,
// in the same order.
std::vector<QRect> CoalescedAfresh(std::vector<QRect> rects, int most, int64_t overhead) {
  const auto area = [](const QRect& r) {
    // Widened before multiplying, so the product is computed in 64 bits. An empty intersection
    // counts as 0.
    return r.isEmpty() ? 0 : int64_t{r.width()} * r.height();
  };
  while (rects.size() > 1) {
    size_t first = 0, second = 1;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const QRect &a = rects[i], &b = rects[j];
        const int64_t waste = area(a.united(b)) - area(a) - area(b) + area(a.intersected(b));
        // Strictly less, so among equal wastes the first pair in index order wins.
        if (waste < best) {
          best = waste;
          first = i;
          second = j;
        }
      }
    // Both conditions are needed: above the limit the cheapest pair is joined whatever it wastes,
    // and within the limit only if the waste is below the overhead.
    if (static_cast<int>(rects.size()) <= most && best >= overhead) break;
    rects[first] = rects[first].united(rects[second]);
    // The last rectangle fills the freed slot. Since second is greater than first, this never
    // overwrites the union just stored; if second is the last slot, it is simply dropped.
    rects[second] = rects.back();
    rects.pop_back();
  }
  return rects;
}

TEST(RectSet, CoalescesJoinForJoinAsWorkingEveryPairOutAfresh) {
  // Sprite-sized rectangles scattered over a field, overlapping and apart, as many as a frame of
  // many birds gives; for several limits and overheads.
  uint32_t seed = 12345;
  // A small generator with a fixed start, so each run of a build tests the same rectangles. The
  // unsigned arithmetic wraps by definition, and the shift drops the low bits, which repeat
  // quickly in such a generator. The result lies in 0 to range - 1.
  const auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int trial = 0; trial < 200; ++trial) {
    RectSet set;
    std::vector<QRect> added;
    const int count = 2 + next(24);
    for (int i = 0; i < count; ++i) {
      // Corners run from -70 to 529 across and to 329 down, with sides from 1 to 150, so some
      // rectangles start left of or above the origin.
      const QRect r(next(600) - 70, next(400) - 70, 1 + next(150), 1 + next(150));
      set.add(r);
    }
    // Read back from the set rather than collected in the loop, because adding may already have
    // dropped or joined rectangles. Both sides must start from the same list in the same order.
    added.assign(set.begin(), set.end());
    const int most = 1 + next(16);
    // Zero is drawn on purpose in about a third of the trials; with it no join happens once the
    // limit is met.
    const int64_t overhead = next(3) == 0 ? 0 : next(6000);
    set.coalesce(most, overhead);
    // Compared unsorted: a different choice at a single join would usually move a rectangle or
    // change the order.
    EXPECT_EQ(std::vector<QRect>(set.begin(), set.end()), CoalescedAfresh(added, most, overhead))
        << "trial " << trial << ", most " << most << ", overhead " << overhead;
  }
}

// At 200 % scaling the field is composed at twice the density. CTest runs these at
// QT_SCALE_FACTOR=2; at 100 % there is nothing to compose densely.
enum class Twin { kGood, kNone, kWrongSize };

struct Pairing {
  const char* name;
  bool spriteLoads;
  Twin spriteTwin, maskTwin;
  // Holds for the pair as a whole, since a sprite twin must not be combined with a doubled mask or
  // the reverse.
  bool twinsShow;  // false: the 1x pictures doubled pixel by pixel
};

class DenseField : public ::testing::Test {
 protected:
  static constexpr int kSide = 2;  // the 1x sprite and mask

  // A skip in SetUp also keeps the test body from running. screen.load is left to the tests,
  // because one of them first has to write a twin of the background.
  void SetUp() override {
    if (qApp->devicePixelRatio() <= 1) GTEST_SKIP() << "dense only above 100 % scaling";
    std::vector<uint32_t> bg;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) bg.push_back(background(x, y));
    backgroundFile = save("BackGround.bmp", kW, kH, bg);
    ASSERT_TRUE(front.loadPicture(backgroundFile));
    QImage grey(kW, kH, QImage::Format_RGB32);
    grey.fill(QColor::fromRgb(kGrey));
    buffer.setPicture(grey);
  }

  std::string save(const std::string& name, int width, int height,
                   const std::vector<uint32_t>& rgb) {
    const std::string p = QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    bmp::write(p, bmp::encode(bmp::truecolour(width, height, 24, true, rgb)));
    return p;
  }
  // A twin at twice the side (or, wrongly, at the same side) whose every pixel is its own.
  void saveTwin(const std::string& name, Twin twin, uint32_t base) {
    if (twin == Twin::kNone) return;
    const int side = twin == Twin::kGood ? 2 * kSide : kSide;
    std::vector<uint32_t> rgb;
    for (int i = 0; i < side * side; ++i)
      rgb.push_back(base + 0x010203u * static_cast<uint32_t>(i));
    save(name, side, side, rgb);
  }
  // Repeats the formula of saveTwin for a good twin, with opaque alpha as the surface holds it.
  // The two must be changed together.
  std::vector<uint32_t> twinPixels(uint32_t base) const {
    std::vector<uint32_t> rgb;
    for (int i = 0; i < 4 * kSide * kSide; ++i)
      rgb.push_back(0xFF000000u | (base + 0x010203u * static_cast<uint32_t>(i)));
    return rgb;
  }

  QTemporaryDir dir;
  MessageBoxes messages;
  std::string backgroundFile;
  PictureBox front;
  PictureBox buffer;
  GameScreen screen;
};

class GameScreenDense : public DenseField, public ::testing::WithParamInterface<Pairing> {};

TEST_P(GameScreenDense, APairShowsItsTwinsOnlyWhenBothAreTwiceItsSize) {
  const Pairing& c = GetParam();
  screen.load(front, buffer, backgroundFile);
  ASSERT_EQ(screen.Density(), 2);
  const uint32_t kSpriteTwin = 0x300000, kMaskTwin = 0x0F0F0F;
  // When the sprite is to fail, its 1x file is not written, though its twin may still be there.
  if (c.spriteLoads) save("s.bmp", kSide, kSide, std::vector<uint32_t>(kSide * kSide, kRed));
  saveTwin("s@2x.bmp", c.spriteTwin, kSpriteTwin);
  // One white pixel at the top right makes the mask uneven, so a doubled mask differs from a solid
  // one: it must give a white 2 x 2 block.
  save("m.bmp", kSide, kSide, {0, kWhite, 0, 0});
  saveTwin("m@2x.bmp", c.maskTwin, kMaskTwin);
  MemoryDC sprite, mask;
  sprite.load(QDir(dir.path()).filePath("s.bmp").toStdString(), kSide, kSide, 2);
  mask.load(QDir(dir.path()).filePath("m.bmp").toStdString(), kSide, kSide, 2);
  // Drops the message of a sprite that failed to load, so the check below sees just what the frame
  // raises.
  messages.clear();
  // Copied before the frame is drawn; it supplies the expected value of each pixel outside the
  // pair and the ground the pair is blended onto.
  const std::vector<uint32_t> bare = gdi::SurfaceOf(front.hDC())->pixels;

  screen.clearBuffer();
  screen.draw(sprite, mask, 3, 2);
  screen.drawBuffer();
  EXPECT_TRUE(messages.all().empty()) << "twins are tried silently";

  const gdi::Surface* shown = gdi::SurfaceOf(front.hDC());
  ASSERT_EQ(shown->width, 2 * kW);
  const std::vector<uint32_t> spriteTwin = twinPixels(kSpriteTwin),
                              maskTwin = twinPixels(kMaskTwin);
  const uint32_t maskOne[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u};
  for (int y = 0; y < 2 * kH; ++y) {
    for (int x = 0; x < 2 * kW; ++x) {
      const size_t at = static_cast<size_t>(y * 2 * kW + x);
      uint32_t want = bare[at];
      // Field position (3,2) is pixel (6,4) at twice the density.
      const int u = x - 6, v = y - 4;  // within the pair's 4 x 4 pixels at (3, 2)
      if (u >= 0 && u < 2 * kSide && v >= 0 && v < 2 * kSide) {
        const size_t t = static_cast<size_t>(v * 2 * kSide + u);
        // Halving the coordinates picks the 1x pixel that a 2 x 2 block repeats. For u = 3, v = 1
        // the twin index is 7 and the 1x index is 1, the mask's white pixel.
        const size_t one = static_cast<size_t>((v / 2) * kSide + u / 2);
        const uint32_t m = c.twinsShow ? maskTwin[t] : maskOne[one];
        // A missing sprite counts as opaque black, which adds nothing in the OR and leaves the
        // mask's hole.
        const uint32_t s =
            !c.spriteLoads ? 0xFF000000u : (c.twinsShow ? spriteTwin[t] : 0xFF000000u | kRed);
        // The mask must be ANDed before the sprite is ORed; the other way round, the hole would
        // erase the sprite.
        want = (want & m) | s;
      }
      ASSERT_EQ(shown->pixels[at], want) << "at (" << x << ", " << y << ")";
    }
  }
}

// If either twin is missing or has the wrong size, both halves fall back to the doubled 1x
// pictures. The last row has two good twins, but the sprite's own 1x file is missing, so its twin
// is not used and the mask is doubled.
INSTANTIATE_TEST_SUITE_P(
    Table, GameScreenDense,
    ::testing::Values(
        Pairing{"BothTwins", true, Twin::kGood, Twin::kGood, true},
        Pairing{"NoSpriteTwin", true, Twin::kNone, Twin::kGood, false},
        Pairing{"NoMaskTwin", true, Twin::kGood, Twin::kNone, false},
        Pairing{"MaskTwinNotTwiceTheSize", true, Twin::kGood, Twin::kWrongSize, false},
        Pairing{"SpriteFailedItsTwinDrawsNothing", false, Twin::kGood, Twin::kGood, false}),
    [](const auto& param) { return std::string(param.param.name); });

class DenseBackground : public DenseField, public ::testing::WithParamInterface<bool> {};

TEST_P(DenseBackground, TheBackgroundComesFromItsTwinOnlyAtTwiceItsSize) {
  const bool twice = GetParam();
  // The wrong twin is 9 x 6, a single pixel wider than the 1x background, and must be ignored
  // without a message.
  const int width = twice ? 2 * kW : kW + 1, height = twice ? 2 * kH : kH;
  std::vector<uint32_t> twin;
  for (int i = 0; i < width * height; ++i) twin.push_back(0x204060u + static_cast<uint32_t>(i));
  save("BackGround@2x.bmp", width, height, twin);
  // Loaded after the twin is written, since the twin has to exist when the screen looks for it.
  screen.load(front, buffer, backgroundFile);
  screen.clearBuffer();
  screen.drawBuffer();
  const gdi::Surface* shown = gdi::SurfaceOf(front.hDC());
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->width, 2 * kW);
  // A twin of the right size must appear pixel for pixel. Otherwise x / 2 and y / 2 make each
  // background pixel fill a 2 x 2 block.
  for (int y = 0; y < 2 * kH; ++y)
    for (int x = 0; x < 2 * kW; ++x)
      ASSERT_EQ(shown->pixels[static_cast<size_t>(y * 2 * kW + x)],
                0xFF000000u | (twice ? 0x204060u + static_cast<uint32_t>(y * width + x)
                                     : background(x / 2, y / 2)))
          << "at (" << x << ", " << y << ")";
  EXPECT_TRUE(messages.all().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, DenseBackground, ::testing::Values(true, false),
                         [](const auto& param) {
                           return std::string(param.param ? "TwiceTheSize" : "OnePixelTooWide");
                         });

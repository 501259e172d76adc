#include "graphics/GameScreen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/BmpBytes.h"
#include "platform/PictureBox.h"
#include "platform/gdi.h"
#include "support/MessageBoxes.h"

namespace {

constexpr int kW = 8, kH = 6;
constexpr uint32_t kGreen = 0x00FF00, kRed = 0xFF0000, kGrey = 0x808080, kWhite = 0xFFFFFF;

// A background whose every pixel differs and has bits in all three channels.
uint32_t background(int x, int y) {
  return 0x200000u + 0x1000u * (x * 7 + y) + 0x11u * (y + 1);
}

using Grid = std::vector<std::string>;

// A 3 x 3 plus: the mask is black on the plus and white around it, the sprite is the colour on the
// plus and black around it, as the game's pictures are.
const Grid kPlus = {".#.", "###", ".#."};

std::vector<uint32_t> fromGrid(const Grid& grid, uint32_t on, uint32_t off) {
  std::vector<uint32_t> out;
  for (const auto& row : grid)
    for (char c : row) out.push_back(c == '#' ? on : off);
  return out;
}

// Expected frames as pictures: b background, g the buffer's initial grey, K black, G green, R red,
// o green ORed onto the background (no hole cut), W white.
uint32_t expectedPixel(char c, int x, int y) {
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
      return 0xFF000000u | background(x, y) | kGreen;
    default:
      return 0xFF000000u | kWhite;
  }
}

::testing::AssertionResult showsFrame(gdi::HDC dc, const Grid& expected) {
  const gdi::Surface* s = gdi::SurfaceOf(dc);
  if (!s) return ::testing::AssertionFailure() << "no surface";
  std::string diff;
  for (int y = 0; y < static_cast<int>(expected.size()); ++y)
    for (int x = 0; x < static_cast<int>(expected[y].size()); ++x)
      if (s->pixels[y * s->width + x] != expectedPixel(expected[y][x], x, y))
        diff += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixels differ at" << diff;
}

const Grid kBare(kH, std::string(kW, 'b'));

// The play field as the game sets it up: the front loaded with the background (so it is the
// field's size), a hidden buffer holding a grey picture of the same size.
class GameScreenTest : public ::testing::Test {
 protected:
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

    plusMask = loaded("mask.bmp", 3, 3, fromGrid(kPlus, 0, kWhite), 3, 3);
    greenPlus = loaded("green.bmp", 3, 3, fromGrid(kPlus, kGreen, 0), 3, 3);
    redPlus = loaded("red.bmp", 3, 3, fromGrid(kPlus, kRed, 0), 3, 3);
  }

  std::string save(const std::string& name, const bmp::File& f) {
    const std::string p = QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    bmp::write(p, bmp::encode(f));
    return p;
  }
  std::unique_ptr<MemoryDC> loaded(const std::string& name, int width, int height,
                                   const std::vector<uint32_t>& rgb, int16_t Xsize, int16_t Ysize) {
    auto picture = std::make_unique<MemoryDC>();
    picture->load(save(name, bmp::truecolour(width, height, 24, true, rgb)), Xsize, Ysize);
    return picture;
  }
  std::unique_ptr<MemoryDC> failed(int16_t Xsize, int16_t Ysize) {
    auto picture = std::make_unique<MemoryDC>();
    picture->load(QDir(dir.path()).filePath("missing.bmp").toStdString(), Xsize, Ysize);
    return picture;
  }

  QTemporaryDir dir;
  MessageBoxes messages;
  std::string backgroundFile;
  PictureBox front;
  PictureBox buffer;
  GameScreen screen;
  std::unique_ptr<MemoryDC> plusMask, greenPlus, redPlus;
};

TEST_F(GameScreenTest, ClearThenShowGivesTheBareBackground) {
  EXPECT_TRUE(showsFrame(front.hDC(), {kH, std::string(kW, 'b')}));  // the loaded picture
  EXPECT_TRUE(showsFrame(buffer.hDC(), {kH, std::string(kW, 'g')}));
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(front.hDC(), {kH, std::string(kW, 'g')})) << "nothing cleared yet";
  screen.clearBuffer();
  EXPECT_TRUE(showsFrame(buffer.hDC(), kBare));
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(front.hDC(), kBare));
  EXPECT_TRUE(messages.all().empty());
}

struct Placement {
  const char* name;
  int16_t x, y;
  Grid expected;
};

class GameScreenPlacement : public GameScreenTest,
                            public ::testing::WithParamInterface<Placement> {};

TEST_P(GameScreenPlacement, AMaskedSpriteShowsOnlyItsPartInsideTheField) {
  screen.clearBuffer();
  screen.draw(*greenPlus, *plusMask, GetParam().x, GetParam().y);
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(buffer.hDC(), GetParam().expected));
  EXPECT_TRUE(showsFrame(front.hDC(), GetParam().expected));
}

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
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST_F(GameScreenTest, TheLaterSpriteLiesOnTopWhereItsMaskIsBlack) {
  screen.clearBuffer();
  screen.draw(*greenPlus, *plusMask, 2, 1);
  screen.draw(*redPlus, *plusMask, 3, 1);
  EXPECT_TRUE(showsFrame(buffer.hDC(),
                         {"bbbbbbbb", "bbbGRbbb", "bbGRRRbb", "bbbGRbbb", "bbbbbbbb", "bbbbbbbb"}));
  screen.clearBuffer();
  screen.draw(*redPlus, *plusMask, 3, 1);
  screen.draw(*greenPlus, *plusMask, 2, 1);
  EXPECT_TRUE(showsFrame(buffer.hDC(),
                         {"bbbbbbbb", "bbbGRbbb", "bbGGGRbb", "bbbGRbbb", "bbbbbbbb", "bbbbbbbb"}));
}

// A picture that failed to load draws nothing; the other half of the pair still draws.
TEST_F(GameScreenTest, AFailedSpriteOrMaskLeavesOnlyTheOtherHalf) {
  const auto noSprite = failed(3, 3);
  const auto noMask = failed(3, 3);
  EXPECT_EQ(messages.count(QStringLiteral("Failure in creating dc")), 2);
  screen.clearBuffer();
  screen.draw(*noSprite, *plusMask, 2, 1);
  EXPECT_TRUE(showsFrame(buffer.hDC(),
                         {"bbbbbbbb", "bbbKbbbb", "bbKKKbbb", "bbbKbbbb", "bbbbbbbb", "bbbbbbbb"}));
  screen.clearBuffer();
  screen.draw(*greenPlus, *noMask, 2, 1);
  EXPECT_TRUE(showsFrame(buffer.hDC(),
                         {"bbbbbbbb", "bbbobbbb", "bbooobbb", "bbbobbbb", "bbbbbbbb", "bbbbbbbb"}));
  screen.clearBuffer();
  screen.draw(*noSprite, *noMask, 2, 1);
  EXPECT_TRUE(showsFrame(buffer.hDC(), kBare));
}

TEST_F(GameScreenTest, EachTransferUsesItsOwnSourcesSize) {
  const auto narrowMask = loaded("narrowMask.bmp", 3, 3, fromGrid(kPlus, 0, kWhite), 2, 3);
  const auto narrowSprite = loaded("narrowSprite.bmp", 3, 3, fromGrid(kPlus, kGreen, 0), 2, 3);
  screen.clearBuffer();
  screen.draw(*greenPlus, *narrowMask, 2, 1);
  EXPECT_TRUE(showsFrame(buffer.hDC(),
                         {"bbbbbbbb", "bbbGbbbb", "bbGGobbb", "bbbGbbbb", "bbbbbbbb", "bbbbbbbb"}));
  screen.clearBuffer();
  screen.draw(*narrowSprite, *plusMask, 2, 1);
  EXPECT_TRUE(showsFrame(buffer.hDC(),
                         {"bbbbbbbb", "bbbGbbbb", "bbGGKbbb", "bbbGbbbb", "bbbbbbbb", "bbbbbbbb"}));
}

// Transfers copy the top-left Xsize x Ysize of a picture, whatever the file's own size.
TEST_F(GameScreenTest, APictureLargerThanItsSizeShowsItsTopLeftCorner) {
  const Grid bigPlus = {".#.##", "#####", ".#.##", "#####", "#####"};
  const auto bigMask = loaded("bigMask.bmp", 5, 5, fromGrid(bigPlus, 0, kWhite), 3, 3);
  const auto bigSprite = loaded("bigSprite.bmp", 5, 5, fromGrid(bigPlus, kGreen, 0), 3, 3);
  screen.clearBuffer();
  screen.draw(*bigSprite, *bigMask, 2, 1);
  EXPECT_TRUE(showsFrame(buffer.hDC(),
                         {"bbbbbbbb", "bbbGbbbb", "bbGGGbbb", "bbbGbbbb", "bbbbbbbb", "bbbbbbbb"}));
}

TEST_F(GameScreenTest, APictureSmallerThanItsSizeDrawsOnlyItself) {
  const auto roomyMask = loaded("roomyMask.bmp", 3, 3, fromGrid(kPlus, 0, kWhite), 140, 148);
  const auto roomySprite = loaded("roomySprite.bmp", 3, 3, fromGrid(kPlus, kGreen, 0), 140, 148);
  screen.clearBuffer();
  screen.draw(*roomySprite, *roomyMask, 2, 1);
  EXPECT_TRUE(showsFrame(buffer.hDC(),
                         {"bbbbbbbb", "bbbGbbbb", "bbGGGbbb", "bbbGbbbb", "bbbbbbbb", "bbbbbbbb"}));
}

TEST_F(GameScreenTest, TheFrontChangesOnlyAtDrawBufferAndShowsTheSameFrameTwice) {
  screen.clearBuffer();
  screen.draw(*greenPlus, *plusMask, 2, 1);
  screen.drawBuffer();
  const std::vector<uint32_t> shown = gdi::SurfaceOf(front.hDC())->pixels;
  screen.drawBuffer();
  EXPECT_EQ(gdi::SurfaceOf(front.hDC())->pixels, shown);
  screen.draw(*redPlus, *plusMask, 4, 3);
  EXPECT_EQ(gdi::SurfaceOf(front.hDC())->pixels, shown) << "the buffer is not shown by itself";
}

// drawBuffer repaints the visible field at once, without waiting for the event loop.
TEST_F(GameScreenTest, DrawBufferRepaintsTheVisibleFieldAtOnce) {
  front.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&front));
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  front.installEventFilter(&counter);
  screen.clearBuffer();
  screen.draw(*greenPlus, *plusMask, 2, 1);
  screen.drawBuffer();
  EXPECT_GE(counter.paints, 1);
  front.removeEventFilter(&counter);
  const QImage seen = front.grab().toImage();
  const QPoint inner = front.contentsRect().topLeft();
  EXPECT_EQ(seen.pixel(inner + QPoint(3, 2)), 0xFF000000u | kGreen);
  EXPECT_EQ(seen.pixel(inner + QPoint(0, 0)), 0xFF000000u | background(0, 0));
  EXPECT_EQ(seen.pixel(inner + QPoint(7, 5)), 0xFF000000u | background(7, 5));
}

// The field's size comes from the front: a larger buffer is cleared and shown only that far.
TEST(GameScreenSize, FullFieldCopiesCoverTheFrontsInnerSizeOnly) {
  QTemporaryDir dir;
  MessageBoxes messages;
  std::vector<uint32_t> bg;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) bg.push_back(background(x, y));
  const std::string file = QDir(dir.path()).filePath("BackGround.bmp").toStdString();
  // A background larger than the field: only its top-left corner is used.
  std::vector<uint32_t> bigBg;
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
  const gdi::Surface* b = gdi::SurfaceOf(buffer.hDC());
  for (int y = 0; y < kH + 2; ++y)
    for (int x = 0; x < kW + 2; ++x) {
      const uint32_t expected = 0xFF000000u | (x < kW && y < kH ? background(x, y) : kGrey);
      EXPECT_EQ(b->pixels[y * b->width + x], expected) << x << "," << y;
    }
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
  screen.load(front, buffer, QDir(dir.path()).filePath("BackGround.bmp").toStdString());
  EXPECT_EQ(messages.count(QStringLiteral("Failure in creating dc")), 1);
  EXPECT_EQ(messages.all().size(), 1u);
  screen.clearBuffer();
  screen.drawBuffer();
  EXPECT_TRUE(showsFrame(front.hDC(), {kH, std::string(kW, 'g')}));
}

}  // namespace

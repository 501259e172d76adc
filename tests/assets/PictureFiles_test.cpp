// SPDX-License-Identifier: GPL-3.0-or-later
// The generated pictures in the program folder: names, formats, sizes, the mask convention, the
// hit box, the mirror, the animation, the pointer and the pictures drawn at twice the size.

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>

#include "AssetFiles.h"
#include "art/GameFiles.h"

using namespace assets_test;

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

struct PairCase {
  std::string picture;
  std::string mask;
  int width;
  int height;
};

// Every picture with its mask, at its own size and at twice the size.
std::vector<PairCase> SpritePairs() {
  std::vector<PairCase> pairs = {{"title.bmp", "titlemask.bmp", 432, 31}};
  for (int n = 1; n <= 5; ++n) {
    const std::string d = std::to_string(n);
    pairs.push_back({"BirdL" + d + ".bmp", "BirdL" + d + "mask.bmp", 140, 148});
    pairs.push_back({"BirdR" + d + ".bmp", "BirdR" + d + "mask.bmp", 140, 148});
    pairs.push_back({"explosion" + d + ".bmp", "explosion" + d + "mask.bmp", 140, 148});
  }
  const size_t ones = pairs.size();
  for (size_t i = 0; i < ones; ++i)
    pairs.push_back({TwiceSizeName(pairs[i].picture), TwiceSizeName(pairs[i].mask),
                     pairs[i].width * 2, pairs[i].height * 2});
  return pairs;
}

// The hit box of a bird picture, inclusive: columns 45..98, rows 50..100.
const QRect kHitBox(QPoint(45, 50), QPoint(98, 100));

Picture Graphic(const std::string& name) {
  return LoadPicture(GameFile("Graphics/" + name));
}

bool Figure(const Picture& mask, int x, int y) {
  return mask.rgb(x, y) == kBlack;
}

int FigureCount(const Picture& mask, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = mask.width - 1;
  if (y1 < 0) y1 = mask.height - 1;
  int count = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) count += Figure(mask, x, y);
  return count;
}

// Rows and columns that the figure reaches.
QRect FigureBounds(const Picture& mask) {
  int left = mask.width, right = -1, top = mask.height, bottom = -1;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (Figure(mask, x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

int MaskDifference(const Picture& a, const Picture& b) {
  int differ = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) differ += a.pixels[i] != b.pixels[i];
  return differ;
}

}  // namespace

TEST(PictureFiles, EveryPictureTheGameNamesExistsUnderItsExactName) {
  // Names are compared with the folder's own listing: the game's names are case-sensitive here.
  std::set<std::string> listed;
  for (const auto& entry : std::filesystem::directory_iterator(GameFile("Graphics")))
    listed.insert(entry.path().filename().string());
  std::vector<std::string> expected = ExpectedPictureNames();
  for (const std::string& name : ExpectedPictureNames()) expected.push_back(TwiceSizeName(name));
  expected.push_back("cursor.ico");
  for (const std::string& name : expected) EXPECT_TRUE(listed.count(name)) << name;

  // And the generator makes exactly these, no more.
  std::vector<std::string> made;
  for (const std::string& path : art::GameFileNames())
    if (path.rfind("Graphics/", 0) == 0) made.push_back(path.substr(9));
  std::sort(made.begin(), made.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(made, expected);
}

TEST(PictureFiles, EachBitmapIsA24BitUncompressedFileAtItsSize) {
  std::vector<std::pair<std::string, int>> files;  // name, scale
  for (const std::string& name : ExpectedPictureNames()) {
    files.emplace_back(name, 1);
    files.emplace_back(TwiceSizeName(name), 2);
  }
  for (const auto& [name, scale] : files) {
    SCOPED_TRACE(name);
    const int width = scale * (name.rfind("BackGround", 0) == 0 ? 600
                               : name.rfind("title", 0) == 0    ? 432
                                                                : 140);
    const int height = scale * (name.rfind("BackGround", 0) == 0 ? 400
                                : name.rfind("title", 0) == 0    ? 31
                                                                 : 148);
    const std::vector<uint8_t> bytes = ReadBytes(GameFile("Graphics/" + name));
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(Le32(bytes, 2), bytes.size());
    EXPECT_EQ(Le32(bytes, 10), 54u);  // pixels right after the two headers
    EXPECT_EQ(Le32(bytes, 14), 40u);  // BITMAPINFOHEADER
    EXPECT_EQ(int32_t(Le32(bytes, 18)), width);
    EXPECT_EQ(int32_t(Le32(bytes, 22)), height);  // positive: bottom-up
    EXPECT_EQ(Le16(bytes, 26), 1u);
    EXPECT_EQ(Le16(bytes, 28), 24u);
    EXPECT_EQ(Le32(bytes, 30), 0u);  // BI_RGB
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    EXPECT_EQ(bytes.size(), 54u + stride * uint32_t(height));

    // The game's own loader takes it at that size.
    const Picture picture = Graphic(name);
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
  }
}

TEST(PictureFiles, MasksArePureAndPicturesBlackWhereverTheMaskIsWhite) {
  for (const PairCase& pair : SpritePairs()) {
    SCOPED_TRACE(pair.picture);
    const Picture picture = Graphic(pair.picture);
    const Picture mask = Graphic(pair.mask);
    ASSERT_EQ(picture.width, pair.width);
    ASSERT_EQ(mask.width, pair.width);
    ASSERT_EQ(picture.height, pair.height);
    ASSERT_EQ(mask.height, pair.height);
    int impure = 0, fringe = 0, coloured = 0;
    for (int y = 0; y < pair.height; ++y)
      for (int x = 0; x < pair.width; ++x) {
        const uint32_t m = mask.rgb(x, y);
        impure += m != kBlack && m != kWhite;
        if (m == kWhite) fringe += picture.rgb(x, y) != kBlack;
        if (m == kBlack) coloured += picture.rgb(x, y) != kBlack;
      }
    EXPECT_EQ(impure, 0) << "mask pixels neither black nor white";
    EXPECT_EQ(fringe, 0) << "picture pixels that would show as a fringe";
    const int figure = FigureCount(mask);
    EXPECT_GT(figure, pair.width * pair.height / 40) << "the mask holds hardly any figure";
    EXPECT_GT(coloured, figure * 9 / 10) << "the figure is drawn in black";
    // The border is clear: nothing is cut off at the picture's edge, but for the title.
    if (pair.width == 140 || pair.width == 280) {
      const QRect bounds = FigureBounds(mask);
      EXPECT_GE(bounds.left(), 1);
      EXPECT_LE(bounds.right(), pair.width - 2);
      EXPECT_GE(bounds.top(), 1);
      EXPECT_LE(bounds.bottom(), pair.height - 2);
    }
  }
}

TEST(PictureFiles, TheBirdsBodyCoversTheHitBoxInEveryPoseAndBothFacings) {
  // The hit box is columns 45..98 and rows 50..100; a shot there must look like a shot at the bird.
  constexpr int kBoxPixels = 54 * 51;
  for (const char* side : {"L", "R"})
    for (int n = 1; n <= 5; ++n) {
      const std::string name = "Bird" + std::string(side) + std::to_string(n) + "mask.bmp";
      SCOPED_TRACE(name);
      const Picture mask = Graphic(name);
      ASSERT_TRUE(mask.loaded());
      const int inside = FigureCount(mask, 45, 50, 98, 100);
      EXPECT_GE(inside, kBoxPixels * 85 / 100);
      // Each half of the box is covered, so the body is not shifted off to one side.
      EXPECT_GE(FigureCount(mask, 45, 50, 71, 100), 27 * 51 * 75 / 100);
      EXPECT_GE(FigureCount(mask, 72, 50, 98, 100), 27 * 51 * 75 / 100);
      EXPECT_GE(FigureCount(mask, 45, 50, 98, 75), 54 * 26 * 75 / 100);
      EXPECT_GE(FigureCount(mask, 45, 76, 98, 100), 54 * 25 * 75 / 100);
    }
}

TEST(PictureFiles, WhatThePlayerAimsAtLiesInsideTheHitBox) {
  // Head, eye and body lie in the box; only the beak's tip, the tail and the wings reach out, so a
  // shot at what the player sees is a shot that hits.
  struct Case {
    std::string name;  // without "mask.bmp" or ".bmp"
    bool facingLeft;
  };
  std::vector<Case> cases;
  for (int n = 1; n <= 5; ++n)
    for (const bool left : {true, false})
      cases.push_back({std::string("Bird") + (left ? "L" : "R") + std::to_string(n), left});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture mask = Graphic(c.name + "mask.bmp");
    const Picture picture = Graphic(c.name + ".bmp");
    ASSERT_TRUE(mask.loaded() && picture.loaded());
    const int drawn = FigureCount(mask);
    const int inside =
        FigureCount(mask, kHitBox.left(), kHitBox.top(), kHitBox.right(), kHitBox.bottom());
    EXPECT_LE(drawn, 4000) << "a compact bird";
    EXPECT_GE(inside * 100, drawn * 65) << inside << " of " << drawn << " inside the box";
    EXPECT_LE(FigureBounds(mask).width(), 85) << "about 75 pixels across";

    // Ahead of the box there is only the tip of the beak, not the head.
    const int ahead = c.facingLeft ? FigureCount(mask, 0, 0, kHitBox.left() - 1, 147)
                                   : FigureCount(mask, kHitBox.right() + 1, 0, 139, 147);
    EXPECT_LE(ahead, 120) << "figure pixels ahead of the box";
    // Above the box only the wings rise, from the back half of the bird.
    for (int y = 0; y < kHitBox.top(); ++y)
      for (int x = 0; x < 140; ++x)
        if (Figure(mask, x, y)) {
          const int fromFront = c.facingLeft ? x - kHitBox.left() : kHitBox.right() - x;
          ASSERT_GE(fromFront, 12) << "figure above the head at (" << x << ", " << y << ")";
        }

    // The eye, the natural aim point, is the white of the picture: all of it inside the box.
    int white = 0, whiteOutside = 0;
    for (int y = 0; y < 148; ++y)
      for (int x = 0; x < 140; ++x)
        if (Figure(mask, x, y) && picture.rgb(x, y) == kWhite) {
          ++white;
          whiteOutside += !kHitBox.contains(x, y);
        }
    EXPECT_GT(white, 20) << "no eye";
    EXPECT_EQ(whiteOutside, 0) << "white of the eye outside the box";
  }
}

TEST(PictureFiles, RightFacingBirdsAreTheLeftOnesMirroredAboutColumnSeventyOneAndAHalf) {
  struct Density {
    const char* suffix;  // what the file name carries before ".bmp"
    int width, height;
    int mirrorSum;  // x' = mirrorSum - x: the same line of the field at either density
  };
  for (int n = 1; n <= 5; ++n) {
    for (const Density& d : {Density{"", 140, 148, 143}, Density{"@2x", 280, 296, 287}})
      for (const char* kind : {"", "mask"}) {
        const std::string tail = std::string(kind) + d.suffix + ".bmp";
        const std::string left = "BirdL" + std::to_string(n) + tail;
        const std::string right = "BirdR" + std::to_string(n) + tail;
        SCOPED_TRACE(right);
        const Picture l = Graphic(left);
        const Picture r = Graphic(right);
        ASSERT_EQ(l.width, d.width);
        ASSERT_EQ(r.width, d.width);
        const uint32_t empty = std::string(kind).empty() ? kBlack : kWhite;
        int wrong = 0;
        for (int y = 0; y < d.height; ++y)
          for (int x = 0; x < d.width; ++x) {
            const int from = d.mirrorSum - x;
            const uint32_t want = from < d.width ? l.rgb(from, y) : empty;
            wrong += r.rgb(x, y) != want;
          }
        EXPECT_EQ(wrong, 0);
      }
    // The left-facing bird looks to the left: its eye (the white of it) is in the left half.
    const Picture picture = Graphic("BirdL" + std::to_string(n) + ".bmp");
    double sumX = 0;
    int white = 0;
    for (int y = 0; y < 148; ++y)
      for (int x = 0; x < 140; ++x)
        if (picture.rgb(x, y) == 0xFFFFFF) {
          sumX += x;
          ++white;
        }
    ASSERT_GT(white, 20) << "no eye";
    EXPECT_LT(sumX / white, 60);
  }
}

TEST(PictureFiles, TheWingsBeatUpThenDownAndTheCycleLoopsSmoothly) {
  std::vector<Picture> masks;
  for (int n = 1; n <= 5; ++n) masks.push_back(Graphic("BirdL" + std::to_string(n) + "mask.bmp"));
  // Picture 1 raises the wings highest, picture 3 lowers them furthest.
  std::vector<int> tops, bottoms;
  for (const Picture& m : masks) {
    tops.push_back(FigureBounds(m).top());
    bottoms.push_back(FigureBounds(m).bottom());
  }
  EXPECT_EQ(std::min_element(tops.begin(), tops.end()) - tops.begin(), 0);
  EXPECT_EQ(std::max_element(bottoms.begin(), bottoms.end()) - bottoms.begin(), 2);
  // Every step changes the picture, and going from 5 back to 1 is no bigger a jump than the
  // biggest step within the cycle.
  int biggest = 0;
  for (int i = 0; i + 1 < 5; ++i) {
    const int step = MaskDifference(masks[size_t(i)], masks[size_t(i + 1)]);
    EXPECT_GT(step, 200) << "pictures " << i + 1 << " and " << i + 2 << " look the same";
    biggest = std::max(biggest, step);
  }
  EXPECT_LE(MaskDifference(masks[4], masks[0]), biggest);
}

TEST(PictureFiles, TheExplosionGrowsAndThenFades) {
  std::vector<int> reach, figure, hot;
  std::vector<double> spread;  // mean distance of the figure from its centre
  for (int n = 1; n <= 5; ++n) {
    const Picture mask = Graphic("explosion" + std::to_string(n) + "mask.bmp");
    const Picture picture = Graphic("explosion" + std::to_string(n) + ".bmp");
    ASSERT_TRUE(mask.loaded() && picture.loaded());
    const QRect bounds = FigureBounds(mask);
    reach.push_back(bounds.width() * bounds.height());
    figure.push_back(FigureCount(mask));
    int glowing = 0;
    double distance = 0;
    for (int y = 0; y < 148; ++y)
      for (int x = 0; x < 140; ++x) {
        if (!Figure(mask, x, y)) continue;
        const uint32_t c = picture.rgb(x, y);
        glowing += (c >> 16) >= 230 && ((c >> 8) & 0xFF) >= 140;
        distance += std::hypot(x - 71.5, y - 75.5);
      }
    hot.push_back(glowing);
    spread.push_back(distance / std::max(1, figure.back()));
  }
  for (size_t i = 1; i < 5; ++i) EXPECT_GT(spread[i], spread[i - 1] + 2) << "stage " << i + 1;
  EXPECT_GT(reach[2], reach[0] * 3);
  // The last picture is sparser than the fullest, and the fire has burnt out by then.
  EXPECT_LT(figure[4], *std::max_element(figure.begin(), figure.end()) * 7 / 10);
  EXPECT_LT(hot[4], hot[1] / 10);
  EXPECT_GT(hot[0], 100);

  // The blast starts where the shot hit: the first picture is centred on the hit box.
  const Picture first = Graphic("explosion1mask.bmp");
  double sumX = 0, sumY = 0;
  for (int y = 0; y < 148; ++y)
    for (int x = 0; x < 140; ++x)
      if (Figure(first, x, y)) {
        sumX += x;
        sumY += y;
      }
  EXPECT_NEAR(sumX / figure[0], 71.5, 3);
  EXPECT_NEAR(sumY / figure[0], 75, 3);
}

TEST(PictureFiles, TheBackgroundIsColourfulAndTheBirdsStandOutAgainstIt) {
  const Picture background = Graphic("BackGround.bmp");
  ASSERT_TRUE(background.loaded());
  // Colourful: many hues in strength, not a grey or single-colour picture.
  std::set<int> hues;
  for (int y = 0; y < 400; y += 4)
    for (int x = 0; x < 600; x += 4) {
      const QColor c = QColor::fromRgb(background.rgb(x, y));
      if (c.hsvSaturation() > 60 && c.value() > 60) hues.insert(c.hsvHue() / 20);
    }
  EXPECT_GE(hues.size(), 5u);

  // Wherever a bird flies, its figure differs clearly from the field beneath it on average.
  const Picture bird = Graphic("BirdL1.bmp");
  const Picture mask = Graphic("BirdL1mask.bmp");
  for (int top = -10; top <= 252; top += 37)
    for (int left = -50; left <= 460; left += 85) {
      double distance = 0;
      int counted = 0;
      for (int y = 0; y < 148; y += 2)
        for (int x = 0; x < 140; x += 2) {
          const int fx = left + x, fy = top + y;
          if (!Figure(mask, x, y) || fx < 0 || fy < 0 || fx >= 600 || fy >= 400) continue;
          const QColor a = QColor::fromRgb(bird.rgb(x, y));
          const QColor b = QColor::fromRgb(background.rgb(fx, fy));
          distance += std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
          ++counted;
        }
      if (counted > 500) {
        EXPECT_GT(distance / counted, 120) << "bird at " << left << ", " << top;
      }
    }
}

TEST(PictureFiles, TheTitleSpellsAcrossMostOfItsPicture) {
  const Picture mask = Graphic("titlemask.bmp");
  ASSERT_TRUE(mask.loaded());
  const QRect bounds = FigureBounds(mask);
  EXPECT_LT(bounds.left(), 60);
  EXPECT_GT(bounds.right(), 372);
  EXPECT_LE(bounds.top(), 6);
  EXPECT_GE(bounds.bottom(), 24);
  // Separate letters: columns with no figure between the words.
  int gaps = 0;
  for (int x = bounds.left(); x <= bounds.right(); ++x) gaps += FigureCount(mask, x, 0, x, 30) == 0;
  EXPECT_GT(gaps, 8);
}

TEST(PictureFiles, ThePointerIsAThirtyTwoBitIconWithAnAndMaskCentredOnItsMiddle) {
  // Two images: the 32 x 32 pointer first, which is what a reader that takes one image gets, and
  // the same sight at 64 x 64 after it for screens at 200 %.
  const std::vector<uint8_t> ico = ReadBytes(GameFile("Graphics/cursor.ico"));
  ASSERT_GE(ico.size(), 6u + 2 * 16);
  EXPECT_EQ(Le16(ico, 0), 0u);
  EXPECT_EQ(Le16(ico, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(Le16(ico, 4), 2u);

  struct Image {
    int size;
    size_t offset;  // of its BITMAPINFOHEADER
  };
  std::vector<Image> images;
  size_t next = 6 + 2 * 16;
  for (const int size : {32, 64}) {
    SCOPED_TRACE(size);
    const size_t entry = 6 + 16 * images.size();
    const size_t colour = size_t(size * size * 4), mask = size_t(size / 8 * size);
    EXPECT_EQ(ico[entry], size);
    EXPECT_EQ(ico[entry + 1], size);
    EXPECT_EQ(Le16(ico, entry + 4), 1u);
    EXPECT_EQ(Le16(ico, entry + 6), 32u);
    EXPECT_EQ(Le32(ico, entry + 8), 40 + colour + mask);
    ASSERT_EQ(Le32(ico, entry + 12), next) << "images follow each other in their entries' order";
    EXPECT_EQ(Le32(ico, next), 40u);
    EXPECT_EQ(int(Le32(ico, next + 4)), size);
    EXPECT_EQ(int(Le32(ico, next + 8)), 2 * size);  // colour rows and mask rows
    EXPECT_EQ(Le16(ico, next + 14), 32u);
    EXPECT_EQ(Le32(ico, next + 16), 0u);
    images.push_back({size, next});
    next += 40 + colour + mask;
  }
  ASSERT_EQ(ico.size(), next);

  auto alpha = [&](const Image& i, int x, int y) {
    return ico[i.offset + 40 + size_t((i.size - 1 - y) * i.size + x) * 4 + 3];
  };
  auto andBit = [&](const Image& i, int x, int y) {
    const size_t mask = i.offset + 40 + size_t(i.size * i.size * 4);
    return (ico[mask + size_t((i.size - 1 - y) * i.size / 8 + x / 8)] >> (7 - x % 8)) & 1;
  };
  for (const Image& image : images) {
    SCOPED_TRACE(image.size);
    const int n = image.size;
    int mismatched = 0, opaque = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        mismatched += andBit(image, x, y) != (alpha(image, x, y) == 0);
        opaque += alpha(image, x, y) == 255;
      }
    EXPECT_EQ(mismatched, 0) << "the AND mask disagrees with the alpha channel";
    EXPECT_GT(opaque, n * n / 16);
    EXPECT_LT(opaque, n * n * 6 / 10) << "a crosshair, not a block";
    // The game takes the centre as the hot spot: the sight is marked there and is symmetric
    // about it.
    const int c = n / 2;
    EXPECT_EQ(alpha(image, c, c), 255);
    for (int d = 1; d < c; ++d) {
      EXPECT_EQ(alpha(image, c + d, c) != 0, alpha(image, c - d, c) != 0) << d;
      EXPECT_EQ(alpha(image, c, c + d) != 0, alpha(image, c, c - d) != 0) << d;
    }
  }
  // The large sight is the small one drawn finer: where one is opaque, so is the other.
  int agree = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      int covered = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) covered += alpha(images[1], 2 * x + dx, 2 * y + dy) != 0;
      agree += (covered >= 2) == (alpha(images[0], x, y) != 0);
    }
  EXPECT_GE(agree, 32 * 32 * 95 / 100);

  // Qt reads it, where its icon reader is installed: the first image by default.
  if (QImageReader::supportedImageFormats().contains("ico")) {
    QImageReader reader(QString::fromStdString(GameFile("Graphics/cursor.ico")));
    EXPECT_EQ(reader.read().size(), QSize(32, 32));
    ASSERT_TRUE(reader.jumpToImage(1));
    EXPECT_EQ(reader.read().size(), QSize(64, 64));
  }
}

TEST(PictureFiles, EachTwiceSizePictureIsItsPictureDrawnFinerNotItsPixelsDoubled) {
  // Each 2 x 2 block of a 2x picture stands for one pixel of its 1x picture: the figure agrees
  // with the 1x mask and the colours with the 1x picture, and the edges hold detail that doubled
  // pixels could not.
  for (const std::string& name : ExpectedPictureNames()) {
    SCOPED_TRACE(name);
    const Picture one = Graphic(name);
    const Picture two = Graphic(TwiceSizeName(name));
    ASSERT_TRUE(one.loaded());
    ASSERT_EQ(two.width, 2 * one.width);
    ASSERT_EQ(two.height, 2 * one.height);
    const bool mask = name.find("mask") != std::string::npos;
    int figureBlocks = 0, figureAgree = 0, mixedBlocks = 0;
    double colourError = 0;
    for (int y = 0; y < one.height; ++y)
      for (int x = 0; x < one.width; ++x) {
        std::array<uint32_t, 4> block = {two.rgb(2 * x, 2 * y), two.rgb(2 * x + 1, 2 * y),
                                         two.rgb(2 * x, 2 * y + 1), two.rgb(2 * x + 1, 2 * y + 1)};
        mixedBlocks +=
            std::any_of(block.begin(), block.end(), [&](uint32_t c) { return c != block[0]; });
        if (mask) {
          const int black = int(std::count(block.begin(), block.end(), kBlack));
          const bool oneFigure = one.rgb(x, y) == kBlack;
          if (oneFigure || black > 0) {
            ++figureBlocks;
            figureAgree += oneFigure == (black >= 2);
          }
        } else if (one.rgb(x, y) != kBlack || block != std::array<uint32_t, 4>{}) {
          ++figureBlocks;
          for (const int shift : {0, 8, 16}) {
            int sum = 0;
            for (const uint32_t c : block) sum += int((c >> shift) & 0xFF);
            colourError += std::abs(sum / 4.0 - double((one.rgb(x, y) >> shift) & 0xFF));
          }
        }
      }
    ASSERT_GT(figureBlocks, 0);
    if (mask) {
      EXPECT_GE(figureAgree * 100, figureBlocks * 95) << figureAgree << " of " << figureBlocks;
    } else {
      EXPECT_LT(colourError / (3.0 * figureBlocks), 10) << "mean difference per channel";
    }
    // Doubled pixels would make every block one colour.
    EXPECT_GT(mixedBlocks * 50, figureBlocks) << mixedBlocks << " blocks of two colours";
  }
}

TEST(PictureFiles, TheBuildsFilesAreExactlyWhatTheGeneratorMakesEveryTime) {
  // The art draws from fixed seeds, so a rebuild writes the same bytes.
  for (const std::string& name : art::GameFileNames()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadBytes(GameFile(name)) == art::GameFileBytes(name));
  }
}

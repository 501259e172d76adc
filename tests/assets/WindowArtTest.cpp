// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures the windows hold: sizes, the two-colour rules of glyphs, icon and pointer, and the
// transparent backgrounds of the dialog birds.

#include <gtest/gtest.h>

#include <QIcon>
#include <set>

#include "art/WindowArt.h"

namespace {

// Every distinct pixel value of an image.
std::set<QRgb> Colours(const QImage& image) {
  std::set<QRgb> colours;
  // Bringing the image to one format first lets indexed, opaque and alpha images be compared by
  // the same 32-bit values; a format without alpha comes out with alpha 255.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) colours.insert(argb.pixel(x, y));
  return colours;
}

}  // namespace

TEST(WindowArt, ToolbarGlyphsAreSixteenSquareBlackOnSilverAndEachDifferent) {
  std::vector<QImage> glyphs;
  for (int number = 0; number <= 15; ++number) {
    const QImage glyph = art::ToolbarGlyph(number);
    // Eight of the sixteen numbers have a glyph. The others must give a null image, and the loop
    // leaves them there, as a null image has no size or colours to check.
    const bool named = std::set<int>{1, 2, 3, 6, 7, 10, 13, 14}.count(number) > 0;
    EXPECT_EQ(glyph.isNull(), !named) << number;
    if (!named) continue;
    EXPECT_EQ(glyph.size(), QSize(16, 16)) << number;
    // Equality of the sets asks for both colours to occur, so an empty or solid glyph fails as
    // well as one with a third shade.
    EXPECT_EQ(Colours(glyph), (std::set<QRgb>{0xFF000000, art::kMaskColour})) << number;
    // Comparing with the glyphs kept so far covers each pair once.
    for (const QImage& other : glyphs) EXPECT_NE(glyph, other) << number;
    glyphs.push_back(glyph);
  }
}

TEST(WindowArt, TheWindowIconIsABlackSilhouetteInTwoSizesAndTwoColours) {
  const QIcon icon = art::WindowIcon();
  for (int size : {16, 32}) {
    const QImage image = icon.pixmap(size, size).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    const std::set<QRgb> colours = Colours(image);
    // Partly transparent edge pixels would add a third value here, so the silhouette must have
    // hard edges.
    EXPECT_EQ(colours, (std::set<QRgb>{0x00000000, 0xFF000000})) << size;
  }
  EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
  EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
}

TEST(WindowArt, TheDialogBirdsAreBlackOnATransparentBackgroundAtTheirSizes) {
  struct Case {
    const char* name;
    QImage image;
    QSize size;
  };
  for (const Case& c :
       {Case{"HIGH SCORES", art::HiScoresBird(), {242, 100}}, Case{"FIN", art::FinBird(), {90, 94}},
        Case{"QUIT", art::QuitBird(), {126, 78}}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.image.size(), c.size);
    const QImage argb = c.image.convertToFormat(QImage::Format_ARGB32);
    int clear = 0, solid = 0, tinted = 0;
    for (int y = 0; y < argb.height(); ++y)
      for (int x = 0; x < argb.width(); ++x) {
        const QRgb p = argb.pixel(x, y);
        clear += qAlpha(p) == 0;
        solid += qAlpha(p) == 255;
        // ARGB32 is not premultiplied, so a half-transparent black edge pixel keeps zero colour
        // channels: it counts as neither clear, solid nor tinted.
        tinted += qAlpha(p) > 0 && (qRed(p) | qGreen(p) | qBlue(p)) != 0;
      }
    const int all = argb.width() * argb.height();
    // For the 242 x 100 picture the limits are more than 8066 clear and more than 2420 solid
    // pixels.
    EXPECT_GT(clear, all / 3) << "the background shows through";
    EXPECT_GT(solid, all / 10) << "bird and words are drawn";
    EXPECT_EQ(tinted, 0) << "only black ink";
    EXPECT_EQ(qAlpha(argb.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(argb.pixel(argb.width() - 1, argb.height() - 1)), 0);
  }
}

TEST(WindowArt, TheLogoHandAndLandscapeHaveTheirSizesAndColours) {
  EXPECT_EQ(art::MakerLogo().size(), QSize(280, 143));

  // The start value lies outside the picture, so the rect check below fails if PointingHand leaves
  // the point unset; that check also has to pass before the pixel at the point is read.
  QPoint hot(-1, -1);
  const QImage hand = art::PointingHand(&hot);
  ASSERT_EQ(hand.size(), QSize(32, 32));
  EXPECT_EQ(Colours(hand), (std::set<QRgb>{0x00000000, 0xFF000000, 0xFFFFFFFF}));
  ASSERT_TRUE(hand.rect().contains(hot));
  EXPECT_NE(qAlpha(hand.pixel(hot)), 0) << "the hot spot is on the fingertip";
  int above = 0;
  for (int y = 0; y < hot.y(); ++y)
    for (int x = 0; x < 32; ++x) above += qAlpha(hand.pixel(x, y)) != 0;
  EXPECT_EQ(above, 0) << "nothing of the hand lies above its fingertip";

  const QImage landscape = art::GreyLandscape();
  ASSERT_EQ(landscape.size(), QSize(600, 400));
  EXPECT_EQ(landscape.format(), QImage::Format_Indexed8);
  EXPECT_LE(landscape.colorCount(), 256);
  for (QRgb c : landscape.colorTable()) EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
  EXPECT_GT(Colours(landscape).size(), 40u) << "a landscape, not a flat fill";
}

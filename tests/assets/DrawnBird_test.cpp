// SPDX-License-Identifier: GPL-3.0-or-later
// A bird drawn the way the game draws it: through GameScreen, mask with AND and picture with OR,
// over the background, from the generated files.

#include <gtest/gtest.h>

#include "AssetFiles.h"
#include "graphics/GameScreen.h"
#include "graphics/MemoryDC.h"
#include "platform/PictureBox.h"
#include "support/MessageBoxes.h"

using namespace assets_test;

namespace {

struct DrawCase {
  const char* picture;
  const char* mask;
  int x;
  int y;
};

}  // namespace

TEST(DrawnBird, ChangesOnlyThePixelsOfItsShapeAndShowsItsOwnColoursThere) {
  MessageBoxes boxes;  // a picture that failed to load would show up here
  PictureBox front, buffer;
  ASSERT_TRUE(front.loadPicture(GameFile("Graphics/BackGround.bmp")));
  buffer.setPicture(QImage(600, 400, QImage::Format_RGB32));
  GameScreen screen;
  screen.load(front, buffer, GameFile("Graphics/BackGround.bmp"));
  const Picture background = LoadPicture(GameFile("Graphics/BackGround.bmp"));
  ASSERT_TRUE(background.loaded());

  // In the sky, over the hills, partly off each edge, and an explosion.
  for (const DrawCase& c : {DrawCase{"BirdL1.bmp", "BirdL1mask.bmp", 200, 20},
                            DrawCase{"BirdR3.bmp", "BirdR3mask.bmp", 300, 250},
                            DrawCase{"BirdL4.bmp", "BirdL4mask.bmp", -50, -10},
                            DrawCase{"BirdR5.bmp", "BirdR5mask.bmp", 510, 310},
                            DrawCase{"explosion2.bmp", "explosion2mask.bmp", 100, 150}}) {
    SCOPED_TRACE(c.picture);
    MemoryDC sprite, mask;
    sprite.load(GameFile(std::string("Graphics/") + c.picture), 140, 148);
    mask.load(GameFile(std::string("Graphics/") + c.mask), 140, 148);
    ASSERT_GT(sprite.HDC(), 0);
    ASSERT_GT(mask.HDC(), 0);
    const Picture pic = LoadPicture(GameFile(std::string("Graphics/") + c.picture));
    const Picture msk = LoadPicture(GameFile(std::string("Graphics/") + c.mask));

    screen.clearBuffer();
    screen.draw(sprite, mask, int16_t(c.x), int16_t(c.y));
    const gdi::Surface* out = gdi::SurfaceOf(front.hDC());  // where the frame is composed
    ASSERT_NE(out, nullptr);
    int outside = 0, inside = 0, shown = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 600; ++x) {
        const uint32_t got = out->pixels[size_t(y * 600 + x)] & 0xFFFFFF;
        const int sx = x - c.x, sy = y - c.y;
        const bool inFigure =
            sx >= 0 && sy >= 0 && sx < 140 && sy < 148 && msk.rgb(sx, sy) == 0x000000;
        if (!inFigure) {
          outside += got != background.rgb(x, y);
        } else {
          ++shown;
          inside += got != pic.rgb(sx, sy);
        }
      }
    EXPECT_EQ(outside, 0) << "pixels changed around the figure";
    EXPECT_EQ(inside, 0) << "figure pixels not in the picture's own colours";
    EXPECT_GT(shown, 1000);
  }
  EXPECT_TRUE(boxes.all().empty());
}

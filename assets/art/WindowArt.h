// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pictures that the game's windows hold, drawn from code: the toolbar glyphs, the window icon,
// the birds beside HIGH SCORES, FIN and QUIT, the maker's logo, the pointing hand and the back
// buffer's first picture. The game draws them at start-up; the generator can also write them out
// for the contact sheet.

#include <QIcon>
#include <QImage>

namespace art {

// A 16 x 16 toolbar glyph for toolbar position 1 (play triangle), 2 (two bars), 3 (square),
// 6 (minus), 7 (plus), 10 (musical note), 13 (small letter i) or 14 (right arrow): black on the
// mask colour silver (192, 192, 192). Any other number gives a null image.
QImage ToolbarGlyph(int number);
// The image list's mask colour.
constexpr QRgb kMaskColour = 0xFFC0C0C0;

// The game's window icon: a black bird silhouette, 16 x 16 and 32 x 32, two colours.
QIcon WindowIcon();
// The same in two steps: its two pictures, which any thread may draw (they are images, not
// pixmaps), and the icon made of them, which only the thread of the windows may make.
struct WindowIconPictures {
  QImage small;  // 16 x 16
  QImage large;  // 32 x 32
};
WindowIconPictures WindowIconImages();
QIcon WindowIcon(const WindowIconPictures& pictures);

// A black bird beside the words HIGH SCORES, 242 x 100, transparent background.
QImage HiScoresBird();
// A black bird beside the word FIN, 90 x 94, transparent background.
QImage FinBird();
// A black bird beside the word QUIT, 126 x 78, transparent background.
QImage QuitBird();
// The maker's logo, 280 x 143.
QImage MakerLogo();
// A pointing hand, 32 x 32, two colours (black outline, white fill) and transparent elsewhere;
// its hot spot is the fingertip, given in hotSpot.
QImage PointingHand(QPoint* hotSpot = nullptr);
// The back buffer's first picture: a 600 x 400 grey landscape (a lone tree on a slope under a
// cloudy sky) in 256 colours (QImage::Format_Indexed8).
QImage GreyLandscape();

}  // namespace art

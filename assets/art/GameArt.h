#pragma once
// The pictures of the play field: the background, the title, the birds in their five wing poses
// both ways, the five-stage explosion and the crosshair pointer.
//
// A sprite is a picture and a mask of the same size, for drawing with AND (mask) then OR
// (picture): the mask is pure black (0x000000) on the figure and pure white (0xFFFFFF) elsewhere,
// and the picture is pure black wherever the mask is white. Smooth edges live in the picture's
// colours, blended against a dark colour of the figure's own outline, never in the mask.

#include <QImage>
#include <QPoint>
#include <QRect>

namespace art {

struct Sprite {
  QImage picture;  // QImage::Format_RGB32
  QImage mask;     // QImage::Format_RGB32, only 0xFF000000 and 0xFFFFFFFF
};

constexpr int kFieldWidth = 600;
constexpr int kFieldHeight = 400;
constexpr int kTitleWidth = 432;
constexpr int kTitleHeight = 31;
constexpr int kExplosionStages = 5;
constexpr int kCursorSize = 32;
// The pointer's hot spot: the centre of the crosshair.
constexpr QPoint kCursorHotSpot(16, 16);

// The part of a bird picture that a shot must land in, the same for both facings; the bird's body
// covers it in every pose.
constexpr QRect kHitBox(45, 50, 54, 51);  // columns 45..98, rows 50..100
// The right-facing pictures are the left-facing ones mirrored as x' = kMirrorSum - x, which maps
// the hit box onto itself.
constexpr int kMirrorSum = 143;

// The play field's background, 600 x 400: a summer landscape under a blue sky.
QImage Background();

// "The Quelpy Bird Game" in bold gold lettering, 432 x 31.
Sprite Title();

// Flight pose 0..4 (pictures 1..5), facing left or right, 140 x 148.
Sprite BirdSprite(int pose, bool facingLeft);

// Explosion stage 0..4 (pictures 1..5): it grows and fades, 140 x 148.
Sprite ExplosionSprite(int stage);

// The crosshair pointer, 32 x 32, ARGB with a transparent background.
QImage Crosshair();

// A sprite mirrored as x' = kMirrorSum - x; columns that fall outside the picture are dropped and
// the columns nothing maps to stay empty (mask white, picture black).
Sprite Mirrored(const Sprite& sprite);

// The sprite drawn onto a copy of the backdrop at `at` the way the game draws it: AND with the
// mask, then OR with the picture.
QImage ComposedOver(const QImage& backdrop, const Sprite& sprite, QPoint at);

}  // namespace art

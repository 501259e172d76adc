// SPDX-License-Identifier: GPL-3.0-or-later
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

// Every picture below is drawn from the same vector art at `scale` times its size (1 or 2, for
// screens at 200 %), so the 2x pictures hold finer detail rather than doubled pixels.

// The play field's background, 600 x 400: a summer landscape under a blue sky.
QImage Background(int scale = 1);

// "The Quelpy Bird Game" in bold gold lettering, 432 x 31.
Sprite Title(int scale = 1);

// Flight pose 0..4 (pictures 1..5), facing left or right, 140 x 148.
Sprite BirdSprite(int pose, bool facingLeft, int scale = 1);

// Explosion stage 0..4 (pictures 1..5): it grows and fades, 140 x 148.
Sprite ExplosionSprite(int stage, int scale = 1);

// The crosshair pointer, 32 x 32, ARGB with a transparent background; its hot spot is
// kCursorHotSpot * scale.
QImage Crosshair(int scale = 1);

// A sprite drawn at `scale` mirrored as x' = (kMirrorSum + 1) * scale - 1 - x (143 - x at 1x,
// 287 - x at 2x); columns that fall outside the picture are dropped and the columns nothing maps
// to stay empty (mask white, picture black).
Sprite Mirrored(const Sprite& sprite, int scale = 1);

// The sprite drawn onto a copy of the backdrop at `at` the way the game draws it: AND with the
// mask, then OR with the picture.
QImage ComposedOver(const QImage& backdrop, const Sprite& sprite, QPoint at);

}  // namespace art

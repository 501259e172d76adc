// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Quelpy bird, drawn from curves: one left-facing bird in five wing poses that the sprites,
// the window silhouettes and the icon all share, so every picture shows the same bird.

#include <QPainter>
#include <QPainterPath>
#include <QPointF>

namespace art {

constexpr int kSpriteWidth = 140;
constexpr int kSpriteHeight = 148;
constexpr int kFlightPoses = 5;

// The pieces of the left-facing bird in one pose, in sprite pixels (140 x 148).
struct BirdShape {
  QPainterPath farWing;  // the wing behind the body
  QPainterPath tail;
  QPainterPath body;
  QPainterPath belly;
  QPainterPath head;
  QPainterPath beakUpper;
  QPainterPath beakLower;
  QPainterPath nearWing;  // the wing in front of the body
  QPainterPath crest;
  QPointF eye;                // centre of the eye
  QPainterPath coverts;       // the lighter band along the near wing's front
  QPainterPath featherLines;  // strokes between the near wing's finger feathers
};

// Pose 0 to 4 of the flight: 0 wings up, 1 level on the downstroke, 2 down, 3 level on the
// upstroke (folded), 4 nearly up again; drawn in that order the cycle loops without a jump.
BirdShape BirdPose(int pose);

// The whole outline of the bird in one pose, for silhouettes.
QPainterPath BirdSilhouette(int pose);

// Paints the bird in colour, left-facing, in sprite pixels, antialiased, onto a transparent
// surface (the caller turns the coverage into a mask).
void PaintBird(QPainter& painter, int pose);

}  // namespace art

// SPDX-License-Identifier: GPL-3.0-or-later
#include "art/BirdArt.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

namespace art {
namespace {

// The near wing is drawn once, raised straight up from the shoulder (front to the left, the
// feathers' fingers at the back), and each pose turns, flips and shortens that one drawing, so the
// wing keeps its look through the whole beat.
struct WingPose {
  double angle;   // degrees clockwise from straight up
  bool flipped;   // drawn hanging down rather than raised
  double length;  // scale along the wing
  double width;   // scale across it
};

// The shoulder sits high on the back, so the raised wing rises above the body and the lowered
// one hangs below it while the body itself stays put.
constexpr QPointF kShoulder(80, 62);

const std::array<WingPose, kFlightPoses> kWingPoses = {{
    {-8, false, 0.56, 0.64},   // up
    {80, false, 0.5, 0.56},    // level, sweeping down
    {-26, true, 0.8, 0.66},    // down
    {104, false, 0.42, 0.48},  // level, folded on the way up
    {38, false, 0.56, 0.6},    // nearly up again
}};

// The raised wing in its own frame: shoulder at the origin, up is -y, front is -x.
QPainterPath RaisedWing() {
  QPainterPath wing(QPointF(-12, 6));
  // Leading edge: a rounded front that sweeps up to the tip.
  wing.cubicTo(QPointF(-20, -14), QPointF(-14, -44), QPointF(2, -62));
  // Five finger feathers, stepping down toward the back.
  const QPointF fingers[] = {{2, -62}, {13, -59}, {22, -51}, {29, -40}, {33, -27}};
  for (int i = 1; i < 5; ++i) {
    const QPointF from = fingers[i - 1];
    const QPointF to = fingers[i];
    const QPointF notch = (from + to) / 2 + QPointF(-5, 5);
    wing.quadTo(from + QPointF(3, 1), notch);
    wing.quadTo(to + QPointF(-3, -2), to);
  }
  // The inner feathers, round and short, back down to the body.
  wing.quadTo(QPointF(35, -16), QPointF(28, -12));
  wing.quadTo(QPointF(30, -2), QPointF(20, 2));
  wing.quadTo(QPointF(4, 12), QPointF(-12, 6));
  wing.closeSubpath();
  return wing;
}

// The lighter band of small feathers along the front of the raised wing.
QPainterPath RaisedCoverts() {
  QPainterPath band(QPointF(-12, 6));
  band.cubicTo(QPointF(-20, -14), QPointF(-16, -36), QPointF(-6, -48));
  band.quadTo(QPointF(2, -40), QPointF(4, -36));
  band.quadTo(QPointF(10, -30), QPointF(10, -24));
  band.quadTo(QPointF(16, -18), QPointF(16, -10));
  band.quadTo(QPointF(18, -2), QPointF(10, 4));
  band.closeSubpath();
  return band;
}

// The lines between the finger feathers, from each notch into the wing.
QPainterPath RaisedFeatherLines() {
  QPainterPath lines;
  const QPointF notches[] = {{2.5, -55.5}, {12.5, -50}, {20.5, -40.5}, {26, -28.5}};
  for (const QPointF& n : notches) {
    lines.moveTo(n);
    lines.lineTo(n * 0.55 + QPointF(-2, 2));
  }
  return lines;
}

QTransform WingTransform(const WingPose& pose, QPointF shoulder, double scale) {
  QTransform t;
  t.translate(shoulder.x(), shoulder.y());
  t.rotate(pose.angle);
  t.scale(pose.width * scale, (pose.flipped ? -1.0 : 1.0) * pose.length * scale);
  return t;
}

}  // namespace

BirdShape BirdPose(int pose) {
  pose = std::clamp(pose, 0, kFlightPoses - 1);
  const WingPose& wing = kWingPoses[static_cast<size_t>(pose)];
  BirdShape shape;

  // A round little bird that fills the hit box: the head, the eye and the body lie inside it and
  // only the beak's tip, the tail feathers and the wings reach out.
  shape.body.addEllipse(QPointF(74, 77), 28, 25);
  shape.belly.addEllipse(QPointF(67, 89), 22, 14);
  shape.belly = shape.belly.intersected(shape.body);
  shape.head.addEllipse(QPointF(60, 68.5), 14.5, 14.5);

  // Three short tail feathers fanning out behind.
  const std::array<QPointF, 3> tailTips = {QPointF(110, 66), QPointF(114, 78), QPointF(109, 90)};
  for (const QPointF& tip : tailTips) {
    QPainterPath feather(QPointF(94, 72));
    feather.quadTo(QPointF(102, 71 + (tip.y() - 79) * 0.5), tip);
    feather.quadTo(QPointF(102, 87 + (tip.y() - 79) * 0.5), QPointF(94, 88));
    feather.closeSubpath();
    shape.tail = shape.tail.united(feather);
  }

  // A hooked beak: the upper half curls over the lower, its tip just outside the head.
  shape.beakUpper.moveTo(48, 62);
  shape.beakUpper.quadTo(40, 61, 36, 69);
  shape.beakUpper.quadTo(42, 68, 48, 71);
  shape.beakUpper.closeSubpath();
  shape.beakLower.moveTo(48, 70);
  shape.beakLower.quadTo(43, 70, 39, 72);
  shape.beakLower.quadTo(43, 76, 49, 76);
  shape.beakLower.closeSubpath();

  // A short spiky crest, the mark of a Quelpy bird, kept low on the crown.
  shape.crest.moveTo(51, 60);
  shape.crest.lineTo(49.5, 51.8);
  shape.crest.lineTo(55.5, 55.5);
  shape.crest.lineTo(59.5, 51.6);
  shape.crest.lineTo(62, 56);
  shape.crest.lineTo(66, 54);
  shape.crest.lineTo(66, 60);
  shape.crest.closeSubpath();

  shape.eye = QPointF(55, 65.5);
  const QTransform near = WingTransform(wing, kShoulder, 1.0);
  shape.nearWing = near.map(RaisedWing());
  shape.coverts = near.map(RaisedCoverts());
  shape.featherLines = near.map(RaisedFeatherLines());
  // The far wing shows just ahead of the near one, a little smaller.
  shape.farWing = WingTransform(wing, kShoulder + QPointF(-9, -2), 0.86).map(RaisedWing());
  return shape;
}

QPainterPath BirdSilhouette(int pose) {
  const BirdShape s = BirdPose(pose);
  QPainterPath all = s.farWing;
  for (const QPainterPath* part :
       {&s.tail, &s.body, &s.head, &s.beakUpper, &s.beakLower, &s.nearWing, &s.crest})
    all = all.united(*part);
  return all.simplified();
}

void PaintBird(QPainter& painter, int pose) {
  const BirdShape s = BirdPose(pose);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);

  const QColor outline(40, 8, 30);
  const QPen pen(outline, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  const QColor plum(150, 20, 110);

  auto fill = [&](const QPainterPath& path, const QBrush& brush) {
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawPath(path);
  };

  // Far wing in shadow.
  fill(s.farWing, QColor(110, 12, 80));
  fill(s.tail, QColor(125, 15, 95));

  QRadialGradient bodyShade(QPointF(68, 68), 36);
  bodyShade.setColorAt(0.0, QColor(240, 60, 180));
  bodyShade.setColorAt(1.0, plum);
  fill(s.body, bodyShade);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 215, 80));
  painter.drawPath(s.belly);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(s.body);

  QRadialGradient headShade(s.eye + QPointF(0, -5), 20);
  headShade.setColorAt(0.0, QColor(250, 80, 190));
  headShade.setColorAt(1.0, plum);
  fill(s.head, headShade);
  fill(s.crest, QColor(255, 200, 30));
  fill(s.beakLower, QColor(230, 120, 0));
  fill(s.beakUpper, QColor(255, 170, 20));

  // The eye: white with a big pupil and a glint, under a cross brow.
  painter.setPen(QPen(outline, 2));
  painter.setBrush(Qt::white);
  painter.drawEllipse(s.eye, 6.6, 6.6);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(20, 0, 10));
  painter.drawEllipse(s.eye + QPointF(-2, 0.8), 3.2, 3.2);
  painter.setBrush(Qt::white);
  painter.drawEllipse(s.eye + QPointF(-2.7, -0.4), 1.2, 1.2);
  painter.setPen(QPen(outline, 3.6, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(s.eye + QPointF(-7, -7), s.eye + QPointF(7, -4));

  // Near wing with a lighter leading edge and feather lines.
  const QRectF span = s.nearWing.boundingRect();
  QLinearGradient wingShade(span.topLeft(), span.bottomRight());
  wingShade.setColorAt(0.0, QColor(205, 35, 155));
  wingShade.setColorAt(1.0, QColor(135, 12, 100));
  fill(s.nearWing, wingShade);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(235, 90, 190));
  painter.drawPath(s.coverts.intersected(s.nearWing));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(outline, 1.6, Qt::SolidLine, Qt::RoundCap));
  painter.drawPath(s.featherLines);
  painter.setPen(pen);
  painter.drawPath(s.nearWing);
  painter.restore();
}

}  // namespace art

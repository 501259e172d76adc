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

constexpr QPointF kShoulder(84, 70);

const std::array<WingPose, kFlightPoses> kWingPoses = {{
    {-6, false, 1.04, 1.1},    // up
    {78, false, 0.82, 0.9},    // level, sweeping down
    {-14, true, 1.08, 1.1},    // down
    {102, false, 0.72, 0.75},  // level, folded on the way up
    {36, false, 1.0, 1.02},    // nearly up again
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
  const WingPose& wing = kWingPoses[pose];
  BirdShape shape;

  shape.body.addEllipse(QPointF(76, 80), 34, 26);
  shape.belly.addEllipse(QPointF(70, 90), 26, 15);
  shape.belly = shape.belly.intersected(shape.body);
  shape.head.addEllipse(QPointF(50, 62), 19, 19);

  // Three tail feathers fanning out behind.
  const std::array<QPointF, 3> tailTips = {QPointF(134, 66), QPointF(138, 80), QPointF(133, 94)};
  for (const QPointF& tip : tailTips) {
    QPainterPath feather(QPointF(100, 72));
    feather.quadTo(QPointF(118, 68 + (tip.y() - 80) * 0.5), tip);
    feather.quadTo(QPointF(120, 88 + (tip.y() - 80) * 0.5), QPointF(100, 90));
    feather.closeSubpath();
    shape.tail = shape.tail.united(feather);
  }

  // A hooked beak: the upper half curls over the lower.
  shape.beakUpper.moveTo(34, 54);
  shape.beakUpper.quadTo(20, 52, 12, 64);
  shape.beakUpper.quadTo(22, 62, 33, 65);
  shape.beakUpper.closeSubpath();
  shape.beakLower.moveTo(33, 64);
  shape.beakLower.quadTo(24, 65, 17, 67);
  shape.beakLower.quadTo(25, 72, 35, 71);
  shape.beakLower.closeSubpath();

  // A spiky crest, the mark of a Quelpy bird.
  shape.crest.moveTo(40, 47);
  shape.crest.lineTo(39, 31);
  shape.crest.lineTo(47, 43);
  shape.crest.lineTo(53, 27);
  shape.crest.lineTo(57, 45);
  shape.crest.closeSubpath();

  // Feet tucked back under the belly in flight.
  for (int toe = 0; toe < 2; ++toe) {
    const double dx = toe * 9;
    QPainterPath foot(QPointF(82 + dx, 100));
    foot.lineTo(96 + dx, 104);
    foot.lineTo(98 + dx, 109);
    foot.lineTo(92 + dx, 107);
    foot.lineTo(84 + dx, 105);
    foot.closeSubpath();
    shape.feet = shape.feet.united(foot);
  }

  shape.eye = QPointF(44, 59);
  const QTransform near = WingTransform(wing, kShoulder, 1.0);
  shape.nearWing = near.map(RaisedWing());
  shape.coverts = near.map(RaisedCoverts());
  shape.featherLines = near.map(RaisedFeatherLines());
  // The far wing shows just ahead of the near one, a little smaller.
  shape.farWing = WingTransform(wing, kShoulder + QPointF(-13, -3), 0.86).map(RaisedWing());
  return shape;
}

QPainterPath BirdSilhouette(int pose) {
  const BirdShape s = BirdPose(pose);
  QPainterPath all = s.farWing;
  for (const QPainterPath* part :
       {&s.tail, &s.body, &s.head, &s.beakUpper, &s.beakLower, &s.feet, &s.nearWing, &s.crest})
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
  fill(s.feet, QColor(255, 150, 20));
  fill(s.tail, QColor(125, 15, 95));
  fill(s.crest, QColor(255, 200, 30));

  QRadialGradient bodyShade(QPointF(66, 68), 48);
  bodyShade.setColorAt(0.0, QColor(240, 60, 180));
  bodyShade.setColorAt(1.0, plum);
  fill(s.body, bodyShade);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 215, 80));
  painter.drawPath(s.belly);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(s.body);

  QRadialGradient headShade(QPointF(44, 54), 26);
  headShade.setColorAt(0.0, QColor(250, 80, 190));
  headShade.setColorAt(1.0, plum);
  fill(s.head, headShade);
  fill(s.beakLower, QColor(230, 120, 0));
  fill(s.beakUpper, QColor(255, 170, 20));

  // The eye: white with a big pupil and a glint, under a cross brow.
  painter.setPen(QPen(outline, 2));
  painter.setBrush(Qt::white);
  painter.drawEllipse(s.eye, 7.5, 7.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(20, 0, 10));
  painter.drawEllipse(s.eye + QPointF(-2, 1), 4, 4);
  painter.setBrush(Qt::white);
  painter.drawEllipse(s.eye + QPointF(-3.3, -0.4), 1.4, 1.4);
  painter.setPen(QPen(outline, 4.5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(35, 49), QPointF(53, 54));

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

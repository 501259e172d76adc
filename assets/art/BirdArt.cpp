#include "art/BirdArt.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

namespace art {
namespace {

// Where each pose puts the wrist and the tip of the near wing, which way its feathers trail and
// how long they are. The shoulder stays put, so the body never moves over the hit box.
struct WingPose {
  QPointF wrist;
  QPointF tip;
  QPointF trail;  // direction from the arm to the feather tips
  double depth;   // length of the inner feathers
};

constexpr QPointF kShoulder(84, 68);

const std::array<WingPose, kFlightPoses> kWingPoses = {{
    {{84, 34}, {100, 5}, {1.0, 0.25}, 27},      // up
    {{106, 52}, {134, 36}, {0.35, 1.0}, 22},    // level, coming down
    {{90, 104}, {104, 143}, {1.0, -0.25}, 26},  // down
    {{106, 74}, {131, 84}, {0.1, 1.0}, 15},     // level, folded on the way up
    {{92, 40}, {120, 16}, {0.85, 0.6}, 24},     // nearly up
}};

QPointF Normalised(QPointF v) {
  const double length = std::hypot(v.x(), v.y());
  return length > 0 ? v / length : v;
}

QPointF Lerp(QPointF a, QPointF b, double t) {
  return a + (b - a) * t;
}

// A point on the arm, the curve shoulder -> wrist -> tip, at t in [0, 1].
QPointF ArmPoint(QPointF s, QPointF w, QPointF t, double at) {
  const QPointF a = Lerp(s, w, at);
  const QPointF b = Lerp(w, t, at);
  return Lerp(a, b, at);
}

// A wing: a curved leading edge from the shoulder over the wrist to the tip, and a trailing edge
// of rounded feather ends that grow longer toward the body.
QPainterPath Wing(QPointF s, const WingPose& pose, double scale) {
  const QPointF w = s + (pose.wrist - kShoulder) * scale;
  const QPointF t = s + (pose.tip - kShoulder) * scale;
  const QPointF trail = Normalised(pose.trail);
  const QPointF along = Normalised(t - w);
  constexpr int kFeathers = 6;

  QPainterPath path(s);
  // The leading edge bulges forward a little, away from the feathers.
  path.quadTo(w - trail * 4 * scale, t);
  QPointF previous = t;
  for (int i = 0; i < kFeathers; ++i) {
    const double at = 0.9 - 0.8 * i / (kFeathers - 1);
    const double depth = pose.depth * scale * (0.45 + 0.55 * i / (kFeathers - 1));
    const QPointF base = ArmPoint(s, w, t, at);
    // Primaries near the tip sweep back along the arm; inner feathers hang straight.
    const QPointF end =
        base + trail * depth + along * (6.0 * scale * (1.0 - double(i) / kFeathers));
    const QPointF notch = Lerp(previous, end, 0.5) - trail * 3.0 * scale;
    path.quadTo(notch, end);
    previous = end;
  }
  path.quadTo(Lerp(previous, s, 0.5) + trail * 4 * scale, s);
  path.closeSubpath();
  return path;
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
  shape.crest.moveTo(52, 46);
  shape.crest.lineTo(58, 30);
  shape.crest.lineTo(60, 44);
  shape.crest.lineTo(68, 34);
  shape.crest.lineTo(66, 50);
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
  shape.wingShoulder = kShoulder;
  shape.wingTip = wing.tip;
  shape.nearWing = Wing(kShoulder, wing, 1.0);
  // The far wing shows just ahead of the near one, a little smaller.
  shape.farWing = Wing(kShoulder + QPointF(-12, -2), wing, 0.86);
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
  QLinearGradient wingShade(s.wingShoulder, s.wingTip);
  wingShade.setColorAt(0.0, QColor(200, 30, 150));
  wingShade.setColorAt(1.0, QColor(120, 10, 90));
  fill(s.nearWing, wingShade);
  painter.restore();
}

}  // namespace art

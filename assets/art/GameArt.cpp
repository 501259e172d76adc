// SPDX-License-Identifier: GPL-3.0-or-later
#include "art/GameArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "art/BirdArt.h"

namespace art {
namespace {

// Paints the game's pictures in code: an opaque background, picture-and-mask sprites for the
// title, the bird and the blast, and a cursor with alpha. FromPainting turns a soft-edged painting
// into a sprite, Mirrored flips one, and ComposedOver lays one on a backdrop by AND and OR, which
// relies on the picture being black wherever the mask is white. Random details come from fixed
// seeds and are drawn in code order, so an added or removed draw shifts the details after it.
// Apart from the cursor, the painting is done in 1x units and the scale raises the pixel density.
constexpr QRgb kMaskFigure = 0xFF000000;
// White has every bit set, so ANDing with it keeps the backdrop; black clears the colour and
// leaves room for the picture.
constexpr QRgb kMaskClear = 0xFFFFFFFF;
// Coverage (alpha) from which a pixel belongs to the figure.
constexpr int kFigureAlpha = 128;

constexpr double kPi = std::numbers::pi;

// Paints onto a transparent surface, then splits it into picture and mask: a pixel covered at
// least half belongs to the figure, and its partly covered colour is finished on `edge`, the dark
// colour that outlines the figure, so the rim stays smooth without a fringe. The painting works in
// the picture's own 1x units and is drawn `scale` times as dense.
Sprite FromPainting(int width, int height, int scale, QColor edge,
                    const std::function<void(QPainter&)>& paint) {
  // From here on the sizes are in real pixels, while the painter's scale lets the callback go on
  // working in 1x units.
  width *= scale;
  height *= scale;
  // Premultiplied, so finishing a rim pixel below is a plain addition of the edge colour's share.
  QImage coverage(width, height, QImage::Format_ARGB32_Premultiplied);
  coverage.fill(Qt::transparent);
  {
    // The painter ends with this block, before the pixels are read back.
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    paint(painter);
  }
  Sprite sprite{QImage(width, height, QImage::Format_RGB32),
                QImage(width, height, QImage::Format_RGB32)};
  for (int y = 0; y < height; ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
    QRgb* picture = reinterpret_cast<QRgb*>(sprite.picture.scanLine(y));
    QRgb* mask = reinterpret_cast<QRgb*>(sprite.mask.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int a = qAlpha(in[x]);
      if (a < kFigureAlpha) {
        // Black adds nothing when the picture is ORed in, so the backdrop shows through unchanged.
        picture[x] = 0xFF000000;
        mask[x] = kMaskClear;
        continue;
      }
      // Premultiplied colour plus the rest of the pixel in the edge colour.
      auto over = [&](int c, int e) { return std::min(255, c + (e * (255 - a) + 127) / 255); };
      // With alpha 200, a stored red of 100 and an edge red of 40, the edge adds (40 * 55 + 127) /
      // 255 = 9 and the result is 109. The 127 rounds to nearest, and the cap at 255 absorbs
      // rounding in the stored colour.
      picture[x] = qRgb(over(qRed(in[x]), edge.red()), over(qGreen(in[x]), edge.green()),
                        over(qBlue(in[x]), edge.blue()));
      mask[x] = kMaskFigure;
    }
  }
  return sprite;
}

// A soft cloud: a shaded underside and bright tops, from overlapping puffs.
void PaintCloud(QPainter& p, QPointF centre, double size, QRandomGenerator& random) {
  struct Puff {
    QPointF at;
    double r;
  };
  std::vector<Puff> puffs;
  // Six to nine puffs, so the division by count - 1 below is never by zero.
  const int count = 6 + int(random.bounded(4));
  for (int i = 0; i < count; ++i) {
    // Runs from -0.5 at the left end to 0.5 at the right.
    const double u = double(i) / (count - 1) - 0.5;
    // The cosine is 0 at both ends and 1 in the middle, so the radius grows from 0.28 to about 0.5
    // of the size, plus up to 0.08 at random. That heaps the cloud up in its centre.
    const double r = size * (0.28 + 0.22 * std::cos(u * kPi) + random.bounded(0.08));
    // Larger puffs are lifted more, by half their radius, which keeps their undersides near one
    // level.
    puffs.push_back({centre + QPointF(u * size * 1.9, -r * 0.5 + random.bounded(size * 0.12)), r});
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(196, 214, 238));
  // All the shaded puffs go down before any highlight; in a single pass, a later puff's shade
  // would cover its neighbour's bright top.
  for (const Puff& puff : puffs) p.drawEllipse(puff.at, puff.r, puff.r * 0.82);
  // A flat base, as clouds have.
  p.drawRoundedRect(
      QRectF(centre.x() - size * 0.95, centre.y() - size * 0.15, size * 1.9, size * 0.3),
      size * 0.15, size * 0.15);
  for (const Puff& puff : puffs) {
    QRadialGradient light(puff.at + QPointF(-puff.r * 0.2, -puff.r * 0.35), puff.r);
    light.setColorAt(0.0, QColor(255, 255, 255));
    light.setColorAt(0.7, QColor(248, 251, 255));
    // The same colour at zero alpha, so the highlight fades out without changing its tint.
    light.setColorAt(1.0, QColor(248, 251, 255, 0));
    p.setBrush(light);
    p.drawEllipse(puff.at + QPointF(0, -puff.r * 0.12), puff.r * 0.9, puff.r * 0.72);
  }
}

// A ridge line from left to right through control heights, as a filled band down to the bottom.
QPainterPath Ridge(const std::vector<QPointF>& points, double bottom = kFieldHeight) {
  // Needs at least one point, and the points must run from left to right. The band begins and ends
  // beyond the picture's sides, so its upright edges stay out of view.
  QPainterPath path(QPointF(-10, bottom));
  path.lineTo(points.front());
  for (size_t i = 1; i < points.size(); ++i) {
    const QPointF a = points[i - 1];
    const QPointF b = points[i];
    // Both control points sit halfway across, each at its own end's height. The curve is therefore
    // level at every given point, joins its neighbour without a corner and stays between the two
    // heights.
    const double mid = (a.x() + b.x()) / 2;
    path.cubicTo(QPointF(mid, a.y()), QPointF(mid, b.y()), b);
  }
  path.lineTo(QPointF(kFieldWidth + 10, bottom));
  path.closeSubpath();
  return path;
}

void PaintRoundTree(QPainter& p, QPointF foot, double size) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(95, 60, 30));
  p.drawRect(QRectF(foot.x() - size * 0.08, foot.y() - size * 0.9, size * 0.16, size * 0.9));
  // At size 20 the crown spans 12 to 32 above the foot and the trunk reaches 18, so the crown
  // hides the trunk's top.
  const QPointF crown = foot - QPointF(0, size * 1.1);
  p.setBrush(QColor(30, 100, 40));
  p.drawEllipse(crown, size * 0.55, size * 0.5);
  QRadialGradient light(crown - QPointF(size * 0.18, size * 0.2), size * 0.5);
  light.setColorAt(0.0, QColor(90, 170, 70));
  light.setColorAt(1.0, QColor(40, 120, 45, 0));
  p.setBrush(light);
  // The highlight reuses the crown's own ellipse, so the light cannot spill past the leaves.
  p.drawEllipse(crown, size * 0.55, size * 0.5);
}

void PaintPine(QPainter& p, QPointF foot, double height) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(80, 55, 35));
  p.drawRect(QRectF(foot.x() - 1.5, foot.y() - height * 0.2, 3, height * 0.2));
  for (int tier = 0; tier < 3; ++tier) {
    // Each tier starts a quarter of the height above the last and is narrower. For a height of 40
    // the bases lie at 6, 16 and 26 and the tips at 24, 34 and 44, so each tier covers the tip of
    // the one below.
    const double base = foot.y() - height * (0.15 + 0.25 * tier);
    const double half = height * (0.3 - 0.07 * tier);
    const QPointF tri[] = {
        {foot.x() - half, base}, {foot.x(), base - height * 0.45}, {foot.x() + half, base}};
    p.setBrush(tier % 2 ? QColor(25, 85, 50) : QColor(20, 75, 45));
    p.drawPolygon(tri, 3);
  }
}

}  // namespace

QImage Background(int scale) {
  QImage image(kFieldWidth * scale, kFieldHeight * scale, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale, scale);
  // One generator serves the clouds, the pines, the glints on the lake and the tufts, in that
  // order; the fixed seed makes the landscape come out the same on each call.
  QRandomGenerator random(20240517);

  // Sky: deep blue overhead, pale at the horizon.
  QLinearGradient sky(0, 0, 0, 270);
  sky.setColorAt(0.0, QColor(38, 96, 196));
  sky.setColorAt(0.55, QColor(92, 160, 230));
  sky.setColorAt(1.0, QColor(190, 226, 250));
  p.fillRect(QRect(0, 0, kFieldWidth, kFieldHeight), sky);

  // The sun with its glow, up in the right-hand corner.
  const QPointF sun(538, 62);
  QRadialGradient glow(sun, 110);
  glow.setColorAt(0.0, QColor(255, 250, 210, 200));
  glow.setColorAt(0.25, QColor(255, 240, 170, 90));
  glow.setColorAt(1.0, QColor(255, 240, 170, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(sun, 110, 110);
  p.setBrush(QColor(255, 244, 160));
  p.drawEllipse(sun, 25, 25);
  p.setBrush(QColor(255, 252, 220));
  p.drawEllipse(sun, 19, 19);

  // Centre and size of each cloud. They are painted before the mountains, so land covers any cloud
  // that reaches down to it.
  const std::array<std::pair<QPointF, double>, 5> clouds = {
      {{{92, 92}, 46}, {{290, 58}, 38}, {{430, 140}, 34}, {{185, 185}, 28}, {{560, 205}, 24}}};
  for (const auto& [at, size] : clouds) PaintCloud(p, at, size, random);

  // Far mountains, hazy blue, with snow on the peaks.
  const QPainterPath mountains = Ridge({{-10, 262},
                                        {40, 228},
                                        {95, 250},
                                        {150, 198},
                                        {215, 246},
                                        {270, 222},
                                        {330, 252},
                                        {395, 190},
                                        {455, 240},
                                        {520, 212},
                                        {610, 250}});
  QLinearGradient haze(0, 190, 0, 270);
  haze.setColorAt(0.0, QColor(128, 140, 200));
  haze.setColorAt(1.0, QColor(160, 180, 220));
  p.setBrush(haze);
  p.drawPath(mountains);
  p.save();
  // Each snow cap rises 20 above its peak and is wider than the summit; the clip trims it to the
  // mountain's outline.
  p.setClipPath(mountains);
  p.setBrush(QColor(240, 244, 255));
  // These repeat three of the ridge's points, so moving a peak above means moving its snow here
  // too.
  for (const QPointF peak : {QPointF(150, 198), QPointF(395, 190), QPointF(520, 212)}) {
    QPainterPath cap(peak + QPointF(-22, 14));
    cap.lineTo(peak + QPointF(-8, 9));
    cap.lineTo(peak + QPointF(0, 16));
    cap.lineTo(peak + QPointF(9, 8));
    cap.lineTo(peak + QPointF(24, 15));
    cap.lineTo(peak + QPointF(0, -20));
    cap.closeSubpath();
    p.drawPath(cap);
  }
  // Drops the clip, which would otherwise confine everything painted from here on to the
  // mountains.
  p.restore();

  // Far hills with a row of pines.
  const QPainterPath farHills =
      Ridge({{-10, 268}, {80, 256}, {190, 270}, {300, 258}, {420, 272}, {520, 256}, {610, 266}});
  QLinearGradient farGreen(0, 250, 0, 300);
  farGreen.setColorAt(0.0, QColor(104, 168, 110));
  farGreen.setColorAt(1.0, QColor(80, 150, 90));
  p.setBrush(farGreen);
  p.drawPath(farHills);
  for (int i = 0; i < 9; ++i) {
    // The steps of 17 exceed the jitter of at most 5, so the pines keep their order and stay
    // apart.
    const double x = 300 + i * 17 + random.bounded(6);
    PaintPine(p, QPointF(x, 266 + std::sin(i * 0.9) * 3), 26 + random.bounded(10));
  }

  // A lake in the valley, mirroring the sky.
  QPainterPath lake;
  // The ellipse spans y from 284 to 316, the same range as the water's gradient.
  lake.addEllipse(QPointF(150, 300), 120, 16);
  QLinearGradient water(0, 284, 0, 316);
  water.setColorAt(0.0, QColor(150, 200, 240));
  water.setColorAt(1.0, QColor(60, 120, 200));
  p.setBrush(water);
  p.drawPath(lake);
  p.setPen(QPen(QColor(230, 245, 255), 1.5, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 7; ++i) {
    // The glints stay on the water: they run from x = 70 to at most 246, and at y = 292, the
    // highest they lie, the lake reaches from 46 to 254.
    const double x = 70 + random.bounded(160);
    const double y = 292 + random.bounded(16);
    p.drawLine(QPointF(x, y), QPointF(x + 8 + random.bounded(10), y));
  }
  // The glints left a pale pen set, which would outline the hills and the meadow.
  p.setPen(Qt::NoPen);

  // Middle hills, bright green, with round trees.
  const QPainterPath midHills =
      Ridge({{-10, 318}, {40, 312}, {250, 322}, {380, 286}, {500, 298}, {610, 284}});
  QLinearGradient midGreen(0, 280, 0, 360);
  midGreen.setColorAt(0.0, QColor(96, 184, 72));
  midGreen.setColorAt(1.0, QColor(62, 150, 52));
  p.setBrush(midGreen);
  p.drawPath(midHills);
  // Foot position and size of each tree; the ones right of 500 stand 6 higher.
  for (const auto& [x, size] : {std::pair{372.0, 24.0}, std::pair{402.0, 18.0},
                                std::pair{522.0, 22.0}, std::pair{560.0, 27.0}}) {
    PaintRoundTree(p, QPointF(x, 296 - (x > 500 ? 6 : 0)), size);
  }

  // The meadow in front, with a sandy path winding into the valley.
  const QPainterPath meadow = Ridge({{-10, 352}, {120, 340}, {300, 356}, {450, 336}, {610, 346}});
  QLinearGradient nearGreen(0, 336, 0, 400);
  nearGreen.setColorAt(0.0, QColor(120, 200, 60));
  nearGreen.setColorAt(1.0, QColor(70, 150, 40));
  p.setBrush(nearGreen);
  p.drawPath(meadow);
  // The track runs up its right-hand side to a point at (388, 310) and returns down the other, so
  // it narrows with distance. Both ends lie at y = 402, just under the meadow's lowest tufts.
  QPainterPath track(QPointF(250, 402));
  track.cubicTo(QPointF(300, 380), QPointF(230, 362), QPointF(300, 342));
  track.cubicTo(QPointF(330, 334), QPointF(360, 326), QPointF(388, 310));
  track.cubicTo(QPointF(362, 328), QPointF(336, 340), QPointF(316, 350));
  track.cubicTo(QPointF(268, 372), QPointF(340, 384), QPointF(320, 402));
  track.closeSubpath();
  p.setBrush(QColor(222, 196, 130));
  p.drawPath(track);

  // Tufts of grass and flowers scattered over the meadow.
  for (int i = 0; i < 140; ++i) {
    const double x = random.bounded(600.0);
    const double y = 350 + random.bounded(50.0);
    // A tuft is dropped if the spot 4 above its foot is off the meadow or its foot is on the
    // track. Its two random draws are spent either way, so changing the track leaves the other
    // tufts where they are.
    if (meadow.contains(QPointF(x, y - 4)) && !track.contains(QPointF(x, y))) {
      p.setPen(QPen(QColor(50, 120, 35), 1.2));
      p.drawLine(QPointF(x, y), QPointF(x - 2, y - 5));
      p.drawLine(QPointF(x, y), QPointF(x + 2, y - 5));
      // Every third tuft can bear a flower, and i / 3 steps through the colours: 0 yellow, 3
      // white, 6 pale blue, 9 yellow again.
      if (i % 3 == 0) {
        static const std::array<QColor, 3> petals = {QColor(255, 240, 90), QColor(255, 255, 255),
                                                     QColor(170, 200, 255)};
        p.setPen(Qt::NoPen);
        p.setBrush(petals[size_t(i / 3) % petals.size()]);
        p.drawEllipse(QPointF(x, y - 6), 2.0, 2.0);
      }
    }
  }
  return image;
}

Sprite Title(int scale) {
  const QColor edge(70, 25, 0);
  return FromPainting(kTitleWidth, kTitleHeight, scale, edge, [&](QPainter& p) {
    // Fit the lettering to the picture's height, leaving room for the outline and the shadow,
    // and spread the letters to fill its width without stretching them.
    const QString caption = "The Quelpy Bird Game";
    // Margins of 3 left, 2 above, 5 right and 4 below. The shadow reaches 2 plus half the pen, 3.1
    // in all, to the right and down, so it fits.
    const QRectF box(3, 2, kTitleWidth - 8, kTitleHeight - 6);
    QFont font("DejaVu Sans");
    // Only a size to measure at; the fit below scales the letters to the box whatever this is.
    font.setPixelSize(100);
    font.setWeight(QFont::Black);
    QPainterPath text;
    text.addText(0, 0, font, caption);
    const double letterScale = box.height() / text.boundingRect().height();
    // Room left over across the box, in the font's own units, once the height fits.
    const double spare = box.width() / letterScale - text.boundingRect().width();
    if (spare > 0) {
      // The 20 characters have 19 gaps, so a spare width of 95 adds 5 to each. The limit of 9
      // stops a wide box from pulling the words apart.
      font.setLetterSpacing(QFont::AbsoluteSpacing,
                            std::min(spare / static_cast<double>(caption.size() - 1), 9.0));
      // Spacing takes effect when text is laid out, so the path has to be built again.
      text = QPainterPath();
      text.addText(0, 0, font, caption);
    }
    const QRectF bounds = text.boundingRect();
    QTransform fit;
    // The steps apply in reverse: the text's top centre moves to the origin, is scaled, then moves
    // to the box's top centre.
    fit.translate(box.center().x(), box.top());
    // If the text is still too wide, the letters are narrowed but keep their full height.
    fit.scale(std::min(letterScale, box.width() / bounds.width()), letterScale);
    fit.translate(-bounds.center().x(), -bounds.top());
    // Mapping the path rather than the painter keeps the outline 2.2 wide whatever the letters'
    // scale.
    text = fit.map(text);

    p.setPen(QPen(edge, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(edge);
    // The dark copy goes down first, so the gold letters cover all of it but the shadow at the
    // lower right.
    p.drawPath(text.translated(2, 2));
    QLinearGradient gold(0, box.top(), 0, box.bottom());
    gold.setColorAt(0.0, QColor(255, 252, 200));
    gold.setColorAt(0.45, QColor(255, 214, 60));
    gold.setColorAt(1.0, QColor(240, 120, 20));
    p.setBrush(gold);
    p.drawPath(text);
  });
}

Sprite BirdSprite(int pose, bool facingLeft, int scale) {
  // The edge colour equals the outline PaintBird draws with; if they differ, the rim pixels get a
  // fringe.
  Sprite left = FromPainting(kSpriteWidth, kSpriteHeight, scale, QColor(40, 8, 30),
                             [pose](QPainter& p) { PaintBird(p, pose); });
  return facingLeft ? left : Mirrored(left, scale);
}

Sprite ExplosionSprite(int stage, int scale) {
  // Keeps the stage within the tables below, so a stage past the end shows the last picture.
  stage = std::clamp(stage, 0, kExplosionStages - 1);
  // The same seed for every stage, so each puff keeps its place as the blast grows.
  QRandomGenerator random(4242);
  const QPointF centre(71, 78);
  const std::array<double, kExplosionStages> reach = {22, 38, 50, 57, 64};
  const double r = reach[size_t(stage)];
  // Brown around the fiery stages 0 to 2, grey once smoke dominates.
  const QColor edge = stage < 3 ? QColor(110, 25, 0) : QColor(60, 50, 50);

  return FromPainting(kSpriteWidth, kSpriteHeight, scale, edge, [&](QPainter& p) {
    const QPen outline(edge, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Smoke: a ring of grey puffs that drift outward and thin out at the end.
    struct Puff {
      double angle, distance, size;
    };
    // The smoke is drawn from the generator at every stage, even where it is not painted, so the
    // puffs match between stages and the star's draws start from the same place. Angle is in
    // radians; distance and size are fractions of the blast's reach.
    std::vector<Puff> smoke;
    for (int i = 0; i < 14; ++i)
      smoke.push_back({2 * kPi * i / 14 + random.bounded(0.4), 0.55 + random.bounded(0.3),
                       0.22 + random.bounded(0.1)});
    if (stage >= 2) {
      // The last stage pulls the puffs slightly inward relative to its reach and shrinks them. A
      // puff with distance 0.7 and size 0.27 goes from 39.9 out and 13.9 in radius at stage 3 to
      // 43.9 out and 10.4 at stage 4.
      const double spread = stage == 4 ? 0.98 : 1.0;
      const double shrink = stage == 4 ? 0.6 : stage == 3 ? 0.9 : 1.0;
      for (const Puff& puff : smoke) {
        const QPointF at = centre + QPointF(std::cos(puff.angle), std::sin(puff.angle)) *
                                        (puff.distance * r * spread);
        const double size = puff.size * r * shrink;
        QRadialGradient grey(at - QPointF(size * 0.3, size * 0.3), size * 1.3);
        grey.setColorAt(0.0, stage == 4 ? QColor(200, 196, 192) : QColor(170, 160, 155));
        grey.setColorAt(1.0, stage == 4 ? QColor(140, 134, 130) : QColor(100, 90, 88));
        p.setPen(outline);
        p.setBrush(grey);
        p.drawEllipse(at, size, size);
      }
    }
    // Fire: a spiky burst while it is young, then a ball of flame that darkens to embers.
    if (stage <= 1) {
      QPainterPath star;
      constexpr int kSpikes = 14;
      for (int i = 0; i < 2 * kSpikes; ++i) {
        const double a = kPi * i / kSpikes;
        // Even points are tips at 0.85 to 1 of the reach, odd ones are notches at half of it. At
        // stage 1 that is 32.3 to 38 against 19.
        const double d = r * (i % 2 ? 0.5 : 0.85 + random.bounded(0.15));
        const QPointF pt = centre + QPointF(std::cos(a), std::sin(a)) * d;
        if (i == 0)
          star.moveTo(pt);
        else
          star.lineTo(pt);
      }
      star.closeSubpath();
      QRadialGradient fire(centre, r);
      fire.setColorAt(0.0, QColor(255, 255, 240));
      fire.setColorAt(0.35, QColor(255, 240, 120));
      fire.setColorAt(0.75, QColor(255, 160, 30));
      fire.setColorAt(1.0, QColor(230, 70, 10));
      p.setPen(outline);
      p.setBrush(fire);
      p.drawPath(star);
    }
    // Stage 1 paints the ball on top of the star, which bridges the change from one look to the
    // other.
    if (stage >= 1 && stage <= 3) {
      const std::array<std::array<QColor, 2>, 3> flames = {{
          {QColor(255, 250, 200), QColor(255, 170, 30)},
          {QColor(255, 220, 90), QColor(230, 80, 20)},
          {QColor(230, 110, 40), QColor(130, 40, 20)},
      }};
      // Stages 1 to 3 map to rows 0 to 2; the condition above keeps the index in range.
      const auto& [hot, cool] = flames[size_t(stage - 1)];
      const double ball = r * (stage == 1 ? 0.42 : stage == 2 ? 0.5 : 0.38);
      for (int i = 0; i < 7; ++i) {
        const double a = 2 * kPi * i / 7 + 0.3;
        // Each ball's distance from the centre equals its radius, so all seven meet there; the
        // core painted afterwards hides their crossing outlines.
        const QPointF at = centre + QPointF(std::cos(a), std::sin(a)) * ball * 0.55;
        QRadialGradient flame(at - QPointF(ball * 0.2, ball * 0.2), ball * 0.8);
        flame.setColorAt(0.0, hot);
        flame.setColorAt(1.0, cool);
        p.setPen(outline);
        p.setBrush(flame);
        p.drawEllipse(at, ball * 0.55, ball * 0.55);
      }
      QRadialGradient core(centre, ball * 0.6);
      core.setColorAt(0.0, hot.lighter(115));
      core.setColorAt(1.0, hot);
      p.setPen(Qt::NoPen);
      p.setBrush(core);
      p.drawEllipse(centre, ball * 0.5, ball * 0.5);
    }
    // Sparks flying out of the young blast.
    if (stage <= 2) {
      p.setPen(QPen(QColor(255, 230, 90), 2.2, Qt::SolidLine, Qt::RoundCap));
      for (int i = 0; i < 10; ++i) {
        const double a = 2 * kPi * i / 10 + 0.15;
        const QPointF dir(std::cos(a), std::sin(a));
        // At stage 1 a spark runs from 36.1 to 43.7. At stage 2 it would reach 62.5 and is cut at
        // 60, inside the picture, whose nearest side is 69 from the centre.
        p.drawLine(centre + dir * r * 0.95,
                   centre + dir * std::min(r * (1.05 + 0.1 * stage), 60.0));
      }
    }
    // Feathers of the bird, tumbling outward.
    if (stage >= 1) {
      for (int i = 0; i < 7; ++i) {
        const double a = 2 * kPi * i / 7 + 0.5;
        // The feathers move out by 11 a stage, from 27 at stage 1 to 60 at stage 4, on a slightly
        // flattened ring.
        const QPointF at = centre + QPointF(std::cos(a), std::sin(a) * 0.9) * (16 + 11.0 * stage);
        // Saved and restored for each feather, so the moves and turns do not add up and the
        // painter's own scale survives.
        p.save();
        p.translate(at);
        // A feather turns 35 degrees more at each stage; number 2 stands at 205 at stage 3.
        p.rotate(i * 50 + stage * 35);
        QPainterPath feather(QPointF(-8, 0));
        feather.quadTo(QPointF(0, -5), QPointF(8, 0));
        feather.quadTo(QPointF(0, 5), QPointF(-8, 0));
        p.setPen(QPen(QColor(40, 8, 30), 1.5));
        p.setBrush(i % 3 == 0 ? QColor(255, 210, 70) : QColor(200, 40, 150));
        p.drawPath(feather);
        p.restore();
      }
    }
  });
}

QImage Crosshair(int scale) {
  const int size = kCursorSize * scale;
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // Drawn in the image's own pixels, not through a scaled painter, so the sight stays symmetric
  // about its hot spot pixel at every size.
  const QPoint hotSpot = kCursorHotSpot * scale;
  // The middle of the hot spot pixel, not its corner, so equal amounts lie on either side of it.
  const QPointF c(hotSpot.x() + 0.5, hotSpot.y() + 0.5);
  const double s = scale;
  // The arms run from near the edge to near the ring, mirrored about the centre.
  const double outer = 2 * s, inner = 12 * s;
  // A red sight with a dark rim, so it shows on sky and on grass alike.
  for (const auto& [colour, width] :
       {std::pair{QColor(0, 0, 0), 4.0}, std::pair{QColor(255, 40, 40), 2.0}}) {
    // The wide black pass goes first and the narrower red one on top, leaving a dark rim 1 unit
    // wide on both sides. The ring is smoothed; the straight arms are not, so their edges stay
    // sharp.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(colour, width * s));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 10 * s, 10 * s);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Flat caps stop both colours at the same end points, so the arms do not grow by half a pen
    // width.
    p.setPen(QPen(colour, width * s, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(c.x(), outer), QPointF(c.x(), inner));
    // Subtracting from twice the centre reflects the first arm's ends across it.
    p.drawLine(QPointF(c.x(), 2 * c.y() - inner), QPointF(c.x(), 2 * c.y() - outer));
    p.drawLine(QPointF(outer, c.y()), QPointF(inner, c.y()));
    p.drawLine(QPointF(2 * c.x() - inner, c.y()), QPointF(2 * c.x() - outer, c.y()));
  }
  // The painter has to let go of the image before its pixel is written directly.
  p.end();
  // One pixel in the arms' own red marks the exact aim point inside the empty ring, at any scale.
  image.setPixel(hotSpot, 0xFFFF2828);
  return image;
}

// Flips picture and mask about a fixed line rather than the picture's middle, so the result keeps
// the size but the figure may shift sideways. The mask must be as large as the picture.
Sprite Mirrored(const Sprite& sprite, int scale) {
  // The mirror line is the same line of the 1x picture at every density.
  const int mirrorSum = (kMirrorSum + 1) * scale - 1;
  Sprite out{QImage(sprite.picture.size(), QImage::Format_RGB32),
             QImage(sprite.mask.size(), QImage::Format_RGB32)};
  // Starts out fully clear, so columns whose source lies outside the picture stay transparent.
  out.picture.fill(0xFF000000);
  out.mask.fill(kMaskClear);
  for (int y = 0; y < out.picture.height(); ++y)
    for (int x = 0; x < out.picture.width(); ++x) {
      // Source and target columns add up to the mirror sum. At scale 2 the sum is 2 * kMirrorSum +
      // 1, so column 0 takes the right half of 1x column kMirrorSum.
      const int from = mirrorSum - x;
      if (from < 0 || from >= sprite.picture.width()) continue;
      out.picture.setPixel(x, y, sprite.picture.pixel(from, y));
      out.mask.setPixel(x, y, sprite.mask.pixel(from, y));
    }
  return out;
}

// Works on a copy, so the caller's backdrop is unchanged. The position may be negative or run past
// an edge.
QImage ComposedOver(const QImage& backdrop, const Sprite& sprite, QPoint at) {
  QImage out = backdrop.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < sprite.picture.height(); ++y)
    for (int x = 0; x < sprite.picture.width(); ++x) {
      const QPoint to = at + QPoint(x, y);
      // Cuts off the part of the sprite that hangs outside the backdrop.
      if (!out.rect().contains(to)) continue;
      const QRgb under = out.pixel(to);
      // Under a white mask the backdrop is kept and the black picture adds nothing; under a black
      // one the backdrop's colour is cleared and the picture takes its place.
      out.setPixel(to, (under & sprite.mask.pixel(x, y)) | sprite.picture.pixel(x, y));
    }
  return out;
}

}  // namespace art

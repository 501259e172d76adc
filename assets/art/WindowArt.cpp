// SPDX-License-Identifier: GPL-3.0-or-later
#include "art/WindowArt.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>

#include "art/BirdArt.h"

namespace art {
namespace {

// The silhouette of pose 4 (wings raised behind) fitted into a box, facing left or right.
QPainterPath FittedBird(const QRectF& box, bool faceRight, int pose = 4) {
  // The eye stays open, which makes even a small silhouette read as a bird.
  QPainterPath eye;
  eye.addEllipse(BirdPose(pose).eye, 5, 5);
  QPainterPath bird = BirdSilhouette(pose).subtracted(eye);
  const QRectF bounds = bird.boundingRect();
  const double scale = std::min(box.width() / bounds.width(), box.height() / bounds.height());
  QTransform t;
  t.translate(box.center().x(), box.center().y());
  t.scale(faceRight ? -scale : scale, scale);
  t.translate(-bounds.center().x(), -bounds.center().y());
  return t.map(bird);
}

// Bold lettering as a path fitted into a box (kept to its proportions, centred).
QPainterPath FittedText(const QString& text, const QRectF& box, int weight = QFont::Black) {
  QFont font("DejaVu Sans");
  font.setPixelSize(100);
  font.setWeight(QFont::Weight(weight));
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF bounds = path.boundingRect();
  const double scale = std::min(box.width() / bounds.width(), box.height() / bounds.height());
  QTransform t;
  t.translate(box.center().x(), box.center().y());
  t.scale(scale, scale);
  t.translate(-bounds.center().x(), -bounds.center().y());
  return t.map(path);
}

QImage Transparent(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Two colours only: every pixel that the shape covers at least half becomes fully opaque black.
QImage TwoColour(const QImage& coverage, QRgb ink) {
  QImage out(coverage.size(), QImage::Format_ARGB32);
  for (int y = 0; y < coverage.height(); ++y)
    for (int x = 0; x < coverage.width(); ++x)
      out.setPixel(x, y, qAlpha(coverage.pixel(x, y)) >= 128 ? ink : 0u);
  return out;
}

QImage BirdBesideWords(int width, int height, const QRectF& birdBox, bool faceRight,
                       const QList<std::pair<QString, QRectF>>& words) {
  QImage image = Transparent(width, height);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawPath(FittedBird(birdBox, faceRight));
  for (const auto& [text, box] : words) painter.drawPath(FittedText(text, box));
  return image;
}

}  // namespace

QImage ToolbarGlyph(int number) {
  QImage glyph(16, 16, QImage::Format_RGB32);
  glyph.fill(kMaskColour);
  QPainter p(&glyph);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  switch (number) {
    case 1: {  // play: a right-pointing triangle
      const QPoint tri[] = {{4, 2}, {12, 8}, {4, 14}};
      p.drawPolygon(tri, 3);
      break;
    }
    case 2:  // pause: two bars
      p.fillRect(4, 3, 3, 10, Qt::black);
      p.fillRect(9, 3, 3, 10, Qt::black);
      break;
    case 3:  // stop: a filled square
      p.fillRect(4, 4, 8, 8, Qt::black);
      break;
    case 6:  // minus
      p.fillRect(3, 7, 10, 2, Qt::black);
      break;
    case 7:  // plus
      p.fillRect(3, 7, 10, 2, Qt::black);
      p.fillRect(7, 3, 2, 10, Qt::black);
      break;
    case 10:  // a musical note: head, stem and flag
      p.fillRect(4, 10, 4, 4, Qt::black);
      p.fillRect(3, 11, 6, 2, Qt::black);
      p.fillRect(8, 2, 2, 11, Qt::black);
      p.fillRect(10, 3, 2, 2, Qt::black);
      p.fillRect(11, 5, 2, 2, Qt::black);
      p.fillRect(12, 7, 1, 2, Qt::black);
      break;
    case 13:  // a small letter i with a dot and serifs
      p.fillRect(7, 2, 2, 2, Qt::black);
      p.fillRect(6, 6, 3, 1, Qt::black);
      p.fillRect(7, 6, 2, 7, Qt::black);
      p.fillRect(6, 13, 4, 1, Qt::black);
      break;
    case 14: {  // exit: an arrow to the right
      p.fillRect(2, 7, 7, 2, Qt::black);
      const QPoint head[] = {{8, 3}, {13, 8}, {8, 13}};
      p.drawPolygon(head, 3);
      break;
    }
    default:
      return QImage();
  }
  return glyph;
}

WindowIconPictures WindowIconImages() {
  // At 16 x 16 a scaled drawing smears, so the small icon is set pixel by pixel.
  static const char* const kSmall[16] = {
      "                ", "            XX  ", "           XXX  ", "     X X  XXXX  ",
      "     XXXXXXXXX  ", "    XXXXXXXXXX  ", "  XXX XXXXXXXX  ", "XXXXXXXXXXXXXX X",
      "    XXXXXXXXXXXX", "    XXXXXXXXXXX ", "    XXXXXXXXXXXX", "     XXXXXXXXX  ",
      "      XXXXXXX   ", "        XXX     ", "                ", "                ",
  };

  QImage small(16, 16, QImage::Format_ARGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) small.setPixel(x, y, kSmall[y][x] == 'X' ? 0xFF000000u : 0u);

  QImage coverage = Transparent(32, 32);
  QPainter painter(&coverage);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawPath(FittedBird(QRectF(0, 2, 32, 28), false));
  painter.end();

  return {small, TwoColour(coverage, 0xFF000000)};
}

QIcon WindowIcon(const WindowIconPictures& pictures) {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(pictures.small));
  icon.addPixmap(QPixmap::fromImage(pictures.large));
  return icon;
}

QIcon WindowIcon() {
  return WindowIcon(WindowIconImages());
}

QImage HiScoresBird() {
  return BirdBesideWords(
      242, 100, QRectF(2, 4, 92, 92), false,
      {{"HIGH", QRectF(100, 10, 138, 38)}, {"SCORES", QRectF(100, 54, 138, 38)}});
}

QImage FinBird() {
  return BirdBesideWords(90, 94, QRectF(4, 2, 82, 56), false, {{"FIN", QRectF(8, 62, 74, 30)}});
}

QImage QuitBird() {
  return BirdBesideWords(126, 78, QRectF(2, 6, 60, 66), false, {{"QUIT", QRectF(64, 24, 60, 30)}});
}

QImage MakerLogo() {
  QImage image(280, 143, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A rounded plate: dusk sky with a sun going down behind the lettering.
  QLinearGradient sky(0, 0, 0, 143);
  sky.setColorAt(0.0, QColor(40, 30, 110));
  sky.setColorAt(0.6, QColor(210, 70, 120));
  sky.setColorAt(1.0, QColor(255, 170, 60));
  QPainterPath plate;
  plate.addRoundedRect(QRectF(1, 1, 278, 141), 18, 18);
  p.setPen(QPen(QColor(30, 10, 40), 2));
  p.setBrush(sky);
  p.drawPath(plate);
  p.setClipPath(plate);
  QRadialGradient sun(QPointF(205, 120), 60);
  sun.setColorAt(0.0, QColor(255, 240, 150));
  sun.setColorAt(0.5, QColor(255, 200, 80, 220));
  sun.setColorAt(1.0, QColor(255, 200, 80, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(sun);
  p.drawEllipse(QPointF(205, 120), 60, 60);
  // The bird crossing the sun.
  p.setBrush(QColor(30, 10, 40));
  p.drawPath(FittedBird(QRectF(170, 8, 90, 70), false, 4));
  // The maker's name in bold, with a dark shadow.
  const QPainterPath name = FittedText("QUELPY", QRectF(18, 60, 200, 52));
  p.setBrush(QColor(30, 10, 40, 180));
  p.drawPath(name.translated(3, 3));
  QLinearGradient gold(0, 60, 0, 112);
  gold.setColorAt(0.0, QColor(255, 250, 190));
  gold.setColorAt(1.0, QColor(255, 180, 30));
  p.setPen(QPen(QColor(30, 10, 40), 2));
  p.setBrush(gold);
  p.drawPath(name);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 240, 220));
  p.drawPath(FittedText("G A M E S", QRectF(20, 116, 120, 18), QFont::Bold));
  return image;
}

QImage PointingHand(QPoint* hotSpot) {
  // Drawn pixel by pixel, as a two-colour pointer is: X outline, . fill, blank transparent.
  static const char* const kHand[32] = {
      "         XXXX                   ", "        X....X                  ",
      "        X....X                  ", "        X....X                  ",
      "        X....X                  ", "        X....X                  ",
      "        X....X                  ", "        X....XXXX               ",
      "        X....X...XXXX           ", "        X....X...X...XXX        ",
      "        X....X...X...X..XX      ", "        X....X...X...X...X      ",
      "   XXX  X....X...X...X...X      ", "  X...X X................X      ",
      "  X....XX................X      ", "   X....X................X      ",
      "    X...X................X      ", "     X..X................X      ",
      "     X...................X      ", "      X..................X      ",
      "      X.................X       ", "       X................X       ",
      "       X...............X        ", "        X..............X        ",
      "        X..............X        ", "         X............X         ",
      "         X............X         ", "         XXXXXXXXXXXXXX         ",
      "         X............X         ", "         XXXXXXXXXXXXXX         ",
      "                                ", "                                ",
  };
  QImage image(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const char c = kHand[y][x];
      image.setPixel(x, y, c == 'X' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0u);
    }
  if (hotSpot) *hotSpot = QPoint(10, 0);
  return image;
}

QImage GreyLandscape() {
  // Drawn at half size and scaled up: the game draws it at every start, and a soft grey
  // landscape loses nothing by it.
  QImage half(300, 200, QImage::Format_RGB32);
  QPainter p(&half);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(0.5, 0.5);
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0.0, QColor(90, 90, 90));
  sky.setColorAt(1.0, QColor(200, 200, 200));
  p.fillRect(QRect(0, 0, 600, 400), sky);
  // Clouds: clusters of soft puffs from a fixed seed, so every build draws the same sky.
  QRandomGenerator random(1998);
  p.setPen(Qt::NoPen);
  for (int cloud = 0; cloud < 6; ++cloud) {
    const QPointF centre(50 + cloud * 100 + random.bounded(40), 40 + random.bounded(90));
    for (int puff = 0; puff < 9; ++puff) {
      const QPointF at = centre + QPointF(random.bounded(90) - 45, random.bounded(24) - 12);
      const double r = 14 + random.bounded(16);
      QRadialGradient g(at, r);
      g.setColorAt(0.0, QColor(235, 235, 235, 230));
      g.setColorAt(1.0, QColor(235, 235, 235, 0));
      p.setBrush(g);
      p.drawEllipse(at, r * 1.4, r);
    }
  }
  // The slope, rising from the left.
  QPainterPath slope(QPointF(0, 400));
  slope.lineTo(0, 330);
  slope.cubicTo(150, 320, 330, 250, 600, 200);
  slope.lineTo(600, 400);
  slope.closeSubpath();
  QLinearGradient ground(0, 200, 0, 400);
  ground.setColorAt(0.0, QColor(120, 120, 120));
  ground.setColorAt(1.0, QColor(60, 60, 60));
  p.setBrush(ground);
  p.drawPath(slope);
  // The lone tree near the top of the slope: trunk, branches and a crown of leaf clumps.
  p.setPen(QPen(QColor(40, 40, 40), 9, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(470, 225), QPointF(474, 140));
  p.setPen(QPen(QColor(40, 40, 40), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(473, 170), QPointF(440, 135));
  p.drawLine(QPointF(473, 160), QPointF(505, 128));
  p.setPen(Qt::NoPen);
  // Leaf clumps filling a dome, darker underneath where the crown shades itself.
  for (int clump = 0; clump < 40; ++clump) {
    const double angle = random.bounded(2 * 3.14159265);
    const double reach = std::sqrt(random.bounded(1.0));
    const QPointF at(474 + std::cos(angle) * reach * 48, 120 + std::sin(angle) * reach * 30);
    const int shade = 45 + int((140 - at.y()) * 0.9) + int(random.bounded(20));
    p.setBrush(QColor(shade, shade, shade));
    p.drawEllipse(at, 15, 12);
  }
  p.end();
  const QImage rgb = half.scaled(600, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

  // 256 greys: the picture is grey, so its index is its brightness.
  QImage indexed(600, 400, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 256; ++i) table.append(qRgb(i, i, i));
  indexed.setColorTable(table);
  for (int y = 0; y < 400; ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* out = indexed.scanLine(y);
    for (int x = 0; x < 600; ++x) out[x] = uchar(qGray(in[x]));
  }
  return indexed;
}

}  // namespace art

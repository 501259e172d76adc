// SPDX-License-Identifier: GPL-3.0-or-later
#include "art/AppIcon.h"

#include <QPainter>
#include <QTransform>

#include "art/BirdArt.h"

namespace art {

// Paints the bird at four times sprite size, finds the bounds of its visible pixels, centres that
// crop on a transparent square and scales the square once to the asked size.
QImage AppIcon(int size) {
  // Drawn large once and scaled down smoothly, so small icons keep their outline.
  constexpr int kScale = 4;
  QImage bird(kSpriteWidth * kScale, kSpriteHeight * kScale, QImage::Format_ARGB32_Premultiplied);
  bird.fill(Qt::transparent);
  {
    // The block ends the painter before the pixels are scanned.
    QPainter painter(&bird);
    painter.setRenderHint(QPainter::Antialiasing);
    // Facing right: the left-facing drawing mirrored.
    painter.setTransform(QTransform(-kScale, 0, 0, kScale, kSpriteWidth * kScale, 0));
    PaintBird(painter, 1);
  }
  // Alpha of 8 or less counts as empty, so a faint fringe cannot push the bird off centre.
  QRect box;
  for (int y = 0; y < bird.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(bird.constScanLine(y));
    for (int x = 0; x < bird.width(); ++x)
      if (qAlpha(line[x]) > 8) box |= QRect(x, y, 1, 1);
  }
  // The longer side sets the square, so nothing is cropped or stretched.
  const int side = std::max(box.width(), box.height());
  QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
  square.fill(Qt::transparent);
  {
    QPainter painter(&square);
    painter.drawImage(QPoint((side - box.width()) / 2, (side - box.height()) / 2), bird, box);
  }
  return square.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32);
}

}  // namespace art

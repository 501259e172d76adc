// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowLayout.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <future>

#include "art/WindowArt.h"

namespace layout {

QFont SansFont(double pointSize, bool bold, bool underline) {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

// Starts again from 100 percent on each call, so a label given a shorter text gets its normal
// width back.
void FitCaption(QLabel* label) {
  constexpr int kNarrowest = 75;  // percent of the font's normal width
  QFont font = label->font();
  font.setStretch(QFont::Unstretched);
  const int room = label->contentsRect().width();
  // Narrows in steps of 5, from 100 down to 75 at the least; a caption still too wide at 75 stays
  // so.
  while (QFontMetrics(font).horizontalAdvance(label->text()) > room &&
         font.stretch() - 5 >= kNarrowest)
    font.setStretch(font.stretch() - 5);
  label->setFont(font);
}

void PlacePicture(QLabel* box, const QImage& picture, const QRect& designed, int floorY) {
  const QWidget* window = box->parentWidget();
  QRect natural(designed.topLeft(), picture.size());
  // bottom() is top + height - 1, so a picture 90 high placed at 10 ends at 99 and fits above a
  // floor of 100.
  if (natural.bottom() < floorY && natural.right() < window->width()) {
    box->setPixmap(QPixmap::fromImage(picture));
    box->setGeometry(natural);
    return;
  }
  // The shape is kept, so a 200 x 100 picture designed for 100 x 100 becomes 100 x 50, and the
  // label shrinks with it.
  const QImage scaled =
      picture.scaled(designed.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  box->setPixmap(QPixmap::fromImage(scaled));
  box->setGeometry(QRect(designed.topLeft(), scaled.size()));
}

namespace {

// The icon's pictures being drawn aside (DrawGameIconAside), until GameIcon takes them.
std::future<art::WindowIconPictures>& PendingGameIcon() {
  // Destroying a future from std::async waits for its task, so pictures never taken can delay the
  // program's end.
  static std::future<art::WindowIconPictures> pending;
  return pending;
}

}  // namespace

QIcon GameIcon() {
  if (QApplication::windowIcon().isNull()) {
    std::future<art::WindowIconPictures>& pending = PendingGameIcon();
    // get() waits for unfinished drawing and leaves the future invalid, so the pictures are taken
    // just once.
    QApplication::setWindowIcon(pending.valid() ? art::WindowIcon(pending.get())
                                                : art::WindowIcon());
  }
  return QApplication::windowIcon();
}

void DrawGameIconAside() {
  if (!QApplication::windowIcon().isNull() || PendingGameIcon().valid()) return;
  // With launch::async the drawing starts at once on another thread, not at get().
  PendingGameIcon() = std::async(std::launch::async, [] { return art::WindowIconImages(); });
}

// Stays true after the drawing is done, until GameIcon takes the pictures.
bool GameIconPending() {
  return PendingGameIcon().valid();
}

}  // namespace layout

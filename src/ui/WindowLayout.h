// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the game's window layouts. Layouts are designed in twips (1/1440 inch); the
// screen's logical DPI turns them into pixels, each value rounded to the nearest pixel with halves
// to even, as every position of the game is.

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <future>

#include "art/WindowArt.h"
#include "platform/Twips.h"

namespace layout {

inline int TwipsToPixelsX(const QWidget* widget, double twips) {
  return units::TwipsToPixels(twips, widget->logicalDpiX());
}
inline int TwipsToPixelsY(const QWidget* widget, double twips) {
  return units::TwipsToPixels(twips, widget->logicalDpiY());
}

// A control's rectangle given in twips: left, top, width and height converted one by one.
inline QRect TwipsRect(const QWidget* widget, double left, double top, double width,
                       double height) {
  return QRect(TwipsToPixelsX(widget, left), TwipsToPixelsY(widget, top),
               TwipsToPixelsX(widget, width), TwipsToPixelsY(widget, height));
}

inline QSize TwipsSize(const QWidget* widget, double width, double height) {
  return QSize(TwipsToPixelsX(widget, width), TwipsToPixelsY(widget, height));
}

// The windows ask for "MS Sans Serif"; where it is not installed a plain sans font stands in.
inline QFont SansFont(double pointSize, bool bold = false, bool underline = false) {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

// A one-line caption must show whole in its designed box. The stand-in font is wider than the one
// the boxes were designed for, so a caption that would be cut off is narrowed a little instead.
inline void FitCaption(QLabel* label) {
  constexpr int kNarrowest = 75;  // percent of the font's normal width
  QFont font = label->font();
  font.setStretch(QFont::Unstretched);
  const int room = label->contentsRect().width();
  while (QFontMetrics(font).horizontalAdvance(label->text()) > room &&
         font.stretch() - 5 >= kNarrowest)
    font.setStretch(font.stretch() - 5);
  label->setFont(font);
}

// A picture box of a dialog: the picture keeps its own size in pixels at the box's designed place,
// as the boxes were designed to fit their pictures; at a density so low that it would then reach
// the control below it (at floorY) or the window's edge, it is scaled down into the designed box.
inline void PlacePicture(QLabel* box, const QImage& picture, const QRect& designed, int floorY) {
  const QWidget* window = box->parentWidget();
  QRect natural(designed.topLeft(), picture.size());
  if (natural.bottom() < floorY && natural.right() < window->width()) {
    box->setPixmap(QPixmap::fromImage(picture));
    box->setGeometry(natural);
    return;
  }
  const QImage scaled =
      picture.scaled(designed.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  box->setPixmap(QPixmap::fromImage(scaled));
  box->setGeometry(QRect(designed.topLeft(), scaled.size()));
}

// The icon's pictures being drawn aside (DrawGameIconAside), until GameIcon takes them.
inline std::future<art::WindowIconPictures>& PendingGameIcon() {
  static std::future<art::WindowIconPictures> pending;
  return pending;
}

// The game's window icon, which all its windows carry: drawn once for the whole program and kept
// by the application.
inline QIcon GameIcon() {
  if (QApplication::windowIcon().isNull()) {
    std::future<art::WindowIconPictures>& pending = PendingGameIcon();
    QApplication::setWindowIcon(pending.valid() ? art::WindowIcon(pending.get())
                                                : art::WindowIcon());
  }
  return QApplication::windowIcon();
}

// Has the icon's pictures drawn on a thread of their own, for the next GameIcon to take: start-up
// builds the main window meanwhile. Does nothing when the icon exists or is being drawn already.
inline void DrawGameIconAside() {
  if (!QApplication::windowIcon().isNull() || PendingGameIcon().valid()) return;
  PendingGameIcon() = std::async(std::launch::async, [] { return art::WindowIconImages(); });
}

// The title bar of every game window: a close box but no minimize or maximize button.
inline constexpr Qt::WindowFlags kTitleBarHints = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                  Qt::WindowCloseButtonHint |
                                                  Qt::WindowSystemMenuHint;
inline constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | kTitleBarHints;

}  // namespace layout

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the game's window layouts. Layouts are designed in twips (1/1440 inch); the
// screen's logical DPI turns them into pixels, each value rounded to the nearest pixel with halves
// to even, as every position of the game is.

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "platform/Twips.h"

class QImage;
class QLabel;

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
QFont SansFont(double pointSize, bool bold = false, bool underline = false);

// A one-line caption must show whole in its designed box. The stand-in font is wider than the one
// the boxes were designed for, so a caption that would be cut off is narrowed a little instead.
void FitCaption(QLabel* label);

// A picture box of a dialog: the picture keeps its own size in pixels at the box's designed place,
// as the boxes were designed to fit their pictures; at a density so low that it would then reach
// the control below it (at floorY) or the window's edge, it is scaled down into the designed box.
void PlacePicture(QLabel* box, const QImage& picture, const QRect& designed, int floorY);

// The game's window icon, which all its windows carry: drawn once for the whole program and kept
// by the application.
QIcon GameIcon();

// Has the icon's pictures drawn on a thread of their own, for the next GameIcon to take: start-up
// builds the main window meanwhile. Does nothing when the icon exists or is being drawn already.
void DrawGameIconAside();
// True while pictures drawn aside wait for GameIcon to take them.
bool GameIconPending();

// The title bar of every game window: a close box but no minimize or maximize button.
inline constexpr Qt::WindowFlags kTitleBarHints = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                  Qt::WindowCloseButtonHint |
                                                  Qt::WindowSystemMenuHint;
inline constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | kTitleBarHints;

}  // namespace layout

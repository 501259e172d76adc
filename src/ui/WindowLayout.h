#pragma once
// Helpers shared by the game's window layouts. Layouts are designed in twips (1/1440 inch); the
// screen's logical DPI turns them into pixels, each value rounded to the nearest pixel with halves
// to even, as every position of the game is.

#include <QFont>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <cmath>

namespace layout {

constexpr double kTwipsPerInch = 1440.0;

inline int TwipsToPixelsX(const QWidget* widget, double twips) {
  return static_cast<int>(std::nearbyint(twips * widget->logicalDpiX() / kTwipsPerInch));
}
inline int TwipsToPixelsY(const QWidget* widget, double twips) {
  return static_cast<int>(std::nearbyint(twips * widget->logicalDpiY() / kTwipsPerInch));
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

// The title bar of every game window: a close box but no minimize or maximize button.
inline constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                                Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                Qt::WindowSystemMenuHint;

}  // namespace layout

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture box: a framed widget that owns a drawing surface (a device context with a bitmap) and
// shows it. The visible play field paints its surface; a hidden box keeps its surface as a
// persistent off-screen image that is never shown.

#include <QCursor>
#include <QFrame>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <string>

#include "platform/gdiSurfaces.h"

class PictureBox : public QFrame {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);
  ~PictureBox() override;

  // Loads a bitmap file as the box's picture and sizes the box to it (the inner size becomes the
  // picture's size, the border comes around it). Returns false, and changes nothing, when the file
  // cannot be read as a bitmap.
  bool loadPicture(const std::string& fileName);
  // Makes a copy of the image the box's picture and sizes the box to it.
  void setPicture(const QImage& image);
  // Makes a width x height picture of one colour (0xRRGGBB) the box's picture and sizes the box
  // to it.
  void setBlankPicture(int width, int height, uint32_t colour);

  // How many surface pixels make one pixel of the box across and down: 1, or 2 for a box composed
  // at twice the density. Going to 2 doubles the picture pixel by pixel; every picture given
  // later is doubled too. Positions and sizes of the box stay in its own pixels.
  void setDensity(int density);
  int Density() const { return mDensity; }

  // The device context of the box's surface: what is drawn into it stays until drawn over.
  gdi::HDC hDC() const { return mHDC; }
  // The inner size in pixels, inside the border.
  int ScaleWidth() const;
  int ScaleHeight() const;

  // On a screen whose device pixel ratio is not the density (125 %, 150 %, or 200 % for a box at
  // density 1), the picture is brought to the screen's pixels with smooth filtering, never by
  // repeating pixels; at a ratio equal to the density every pixel is shown as it is.
  bool filtered() const;

  // Shows what was drawn into the surface at once (a synchronous repaint).
  void Refresh();
  // The same for part of the inner area, in the box's pixels: one repaint, however many
  // rectangles the region holds (each grown by a pixel where the picture is filtered).
  void Refresh(const QRegion& area);

  // The custom pointer from an .ico file, its hot spot at the centre of the image: at a device
  // pixel ratio of 1.5 or more the file's image of twice the first one's size when it holds one,
  // otherwise its first image. False, with the pointer unchanged, when the file cannot be read.
  static bool PointerPicture(const QString& fileName, qreal ratio, QCursor* pointer);

 signals:
  // A mouse button went down over the inner area; X and Y are pixels of the inner area.
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, float X, float Y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // A picture in the box's own pixels, doubled first at density 2.
  void adoptPicture(gdi::HBITMAP picture);
  void adoptBitmap(gdi::HBITMAP bitmap);
  void pressAt(QMouseEvent* event);

  gdi::HDC mHDC = 0;
  gdi::HBITMAP mBitmap = 0;
  int mDensity = 1;
  QImage mView;  // wraps the surface's pixels without copying; rebuilt when the surface changes
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PictureBox.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <vector>

#include "platform/gdiBitmapFile.h"
#include "platform/gdiSurfaces.h"
#include "platform/gdiTransfers.h"

namespace {
// A fixed single border, sunken, two pixels on each side.
constexpr int kBorderWidth = 2;

// From this device pixel ratio on, the twice-sized pointer image is the sharper one.
constexpr qreal kDenseRatio = 1.5;

// A new bitmap holding the context's picture doubled pixel by pixel, in its own form, or 0.
gdi::HBITMAP DoubledPicture(gdi::HDC dc) {
  return gdi::CreateDoubledBitmap(dc);
}
}  // namespace

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(kBorderWidth);
  // paintEvent covers every pixel, so Qt need not clear the widget first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  mHDC = gdi::CreateCompatibleDC(0);
}

PictureBox::~PictureBox() {
  gdi::DeleteDC(mHDC);
  gdi::DeleteObject(mBitmap);
}

bool PictureBox::loadPicture(const std::string& fileName) {
  const gdi::HBITMAP bitmap = gdi::LoadImage(fileName);
  if (bitmap == 0) return false;
  adoptPicture(bitmap);
  return true;
}

void PictureBox::setPicture(const QImage& image) {
  if (image.isNull()) return;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  std::vector<uint32_t> pixels(static_cast<size_t>(rgb.width()) *
                               static_cast<size_t>(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
    std::copy(line, line + rgb.width(), pixels.begin() + static_cast<ptrdiff_t>(y) * rgb.width());
  }
  const gdi::HBITMAP bitmap = gdi::CreateBitmapFromPixels(rgb.width(), rgb.height(), pixels.data());
  if (bitmap != 0) adoptPicture(bitmap);
}

void PictureBox::setBlankPicture(int width, int height, uint32_t colour) {
  const gdi::HBITMAP bitmap = gdi::CreateBitmap(width, height, colour);
  if (bitmap != 0) adoptBitmap(bitmap);
}

int PictureBox::ScaleWidth() const {
  return contentsRect().width();
}
int PictureBox::ScaleHeight() const {
  return contentsRect().height();
}

void PictureBox::Refresh() {
  // Only the picture changes from frame to frame; the border stays as it was painted.
  repaint(contentsRect());
}

void PictureBox::Refresh(const QRegion& area) {
  const QRect inner = contentsRect();
  QRegion grown;
  if (filtered()) {
    // A filtered pixel reaches into its neighbours' screen pixels: one pixel more on each side.
    for (const QRect& rect : area) grown += rect.adjusted(-1, -1, 1, 1);
  }
  const QRegion shown = (filtered() ? grown : area).translated(inner.topLeft()) & inner;
  if (!shown.isEmpty()) repaint(shown);
}

bool PictureBox::filtered() const {
  return devicePixelRatioF() != mDensity;
}

void PictureBox::setDensity(int density) {
  if (density == mDensity || density != 2) return;
  mDensity = density;
  const gdi::HBITMAP doubled = DoubledPicture(mHDC);
  if (doubled != 0) adoptBitmap(doubled);
}

bool PictureBox::PointerPicture(const QString& fileName, qreal ratio, QCursor* pointer) {
  QImageReader reader(fileName);
  const QImage first = reader.read();
  if (first.isNull()) return false;
  if (ratio >= kDenseRatio) {
    // Image 0 is what a plain read gives; the larger image has to be asked for.
    for (int i = 1; i < reader.imageCount(); ++i) {
      if (!reader.jumpToImage(i)) break;
      const QImage image = reader.read();
      if (image.size() != 2 * first.size()) continue;
      QPixmap picture = QPixmap::fromImage(image);
      picture.setDevicePixelRatio(2);
      // The window system takes the hot spot in the image's own pixels.
      *pointer = QCursor(picture, image.width() / 2, image.height() / 2);
      return true;
    }
  }
  const QPixmap picture = QPixmap::fromImage(first);
  *pointer = QCursor(picture, picture.width() / 2, picture.height() / 2);
  return true;
}

void PictureBox::adoptPicture(gdi::HBITMAP picture) {
  if (mDensity == 1) {
    adoptBitmap(picture);
    return;
  }
  const gdi::HDC scratch = gdi::CreateCompatibleDC(0);
  gdi::SelectObject(scratch, picture);
  const gdi::HBITMAP doubled = DoubledPicture(scratch);
  gdi::DeleteDC(scratch);
  gdi::DeleteObject(picture);
  if (doubled != 0) adoptBitmap(doubled);
}

void PictureBox::adoptBitmap(gdi::HBITMAP bitmap) {
  const gdi::HGDIOBJ previous = gdi::SelectObject(mHDC, bitmap);
  if (previous != 0) gdi::DeleteObject(previous);
  mBitmap = bitmap;
  mView = QImage();
  // Only the size is looked at: a one-bit picture stays so until something draws into it.
  int width = 0, height = 0;
  const int border = 2 * frameWidth();
  if (gdi::SurfaceSize(mHDC, &width, &height))
    setFixedSize(width / mDensity + border, height / mDensity + border);
  update();
}

void PictureBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Without a picture large enough the box still needs a surface over its whole inner area, so
  // that what is drawn into it shows (a play field whose background failed to load).
  int oldWidth = 0, oldHeight = 0;
  const bool surface = gdi::SurfaceSize(mHDC, &oldWidth, &oldHeight);
  const int width = ScaleWidth() * mDensity;
  const int height = ScaleHeight() * mDensity;
  if (width <= 0 || height <= 0) return;
  if (surface && oldWidth >= width && oldHeight >= height) return;
  const int newWidth = surface ? std::max(oldWidth, width) : width;
  const int newHeight = surface ? std::max(oldHeight, height) : height;
  const gdi::HBITMAP grown = gdi::CreateBitmap(newWidth, newHeight, 0);
  if (grown == 0) return;
  if (surface) {
    // Keeps what was drawn: the old picture stays at the top-left corner.
    const gdi::HDC scratch = gdi::CreateCompatibleDC(0);
    gdi::SelectObject(scratch, grown);
    gdi::BitBlt(scratch, 0, 0, oldWidth, oldHeight, mHDC, 0, 0, gdi::SRCCOPY);
    gdi::DeleteDC(scratch);
  }
  const gdi::HGDIOBJ previous = gdi::SelectObject(mHDC, grown);
  if (previous != 0) gdi::DeleteObject(previous);
  mBitmap = grown;
  mView = QImage();
}

void PictureBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect inner = contentsRect();
  const gdi::Surface* surface = gdi::SurfaceOf(mHDC);
  const int shownWidth = surface ? surface->width / mDensity : 0;
  const int shownHeight = surface ? surface->height / mDensity : 0;
  const QRect pictureArea(inner.topLeft(), QSize(shownWidth, shownHeight));
  const QColor fill = palette().color(QPalette::Window);
  // Only what the event asks for is painted, one rectangle at a time: a rectangle's own clip lets
  // the picture go as a plain copy, where the whole region as the clip would blend it pixel by
  // pixel.
  for (const QRect& dirty : event->region()) {
    const QRect area = dirty & inner;
    if (area.isEmpty()) continue;
    painter.setClipRect(area);
    const QRect picture = pictureArea & area;
    if (!picture.isEmpty()) {
      // The view wraps the surface's pixels; it is rebuilt only when the surface itself changes.
      const auto* bits = reinterpret_cast<const uchar*>(surface->pixels.data());
      if (mView.isNull() || mView.constBits() != bits || mView.width() != surface->width ||
          mView.height() != surface->height) {
        mView =
            QImage(bits, surface->width, surface->height, surface->width * 4, QImage::Format_RGB32);
        mView.setDevicePixelRatio(mDensity);
      }
      if (filtered()) {
        // The whole picture over the whole area, so that every screen pixel is filtered from the
        // same neighbours whichever part is repainted; the clip keeps the work to the area.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(pictureArea), mView, QRectF(mView.rect()));
      } else {
        const QRect source(
            QPoint(picture.left() - inner.left(), picture.top() - inner.top()) * mDensity,
            picture.size() * mDensity);
        painter.drawImage(picture, mView, source);
      }
    }
    if (shownWidth < inner.width())
      painter.fillRect(QRect(inner.left() + shownWidth, inner.top(), inner.width() - shownWidth,
                             inner.height()) &
                           area,
                       fill);
    if (shownHeight < inner.height())
      painter.fillRect(QRect(inner.left(), inner.top() + shownHeight,
                             std::min(shownWidth, inner.width()), inner.height() - shownHeight) &
                           area,
                       fill);
  }
  painter.end();
  if (!inner.contains(event->rect())) QFrame::paintEvent(event);  // the border
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  pressAt(event);
}

// The second press of a double click is a press like any other.
void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
  pressAt(event);
}

void PictureBox::pressAt(QMouseEvent* event) {
  const QRect inner = contentsRect();
  const QPointF position = event->position();
  const QPoint pixel(static_cast<int>(std::floor(position.x())),
                     static_cast<int>(std::floor(position.y())));
  if (!inner.contains(pixel)) {
    event->ignore();
    return;
  }
  event->accept();
  emit MouseDown(event->button(), event->modifiers(),
                 static_cast<float>(position.x() - inner.left()),
                 static_cast<float>(position.y() - inner.top()));
}

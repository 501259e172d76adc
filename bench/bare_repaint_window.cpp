// SPDX-License-Identifier: GPL-3.0-or-later
// The reference of bench_window: a bare Qt window that rewrites and repaints its whole picture at
// a steady 20 ms, nothing else. Every frame, every pixel of the picture is written anew (a
// gradient that slides a pixel a frame, copied row by row from a wider one) and the whole picture
// is painted. The picture is 600 x 400, or twice that (shown at the same size) when the window
// sits on a screen of a device pixel ratio of 1.5 or more.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstring>

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr int kIntervalMs = 20;

class BareField : public QWidget {
 public:
  BareField() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kWidth, kHeight);
    const int density = devicePixelRatioF() >= 1.5 ? 2 : 1;
    mPicture = QImage(kWidth * density, kHeight * density, QImage::Format_RGB32);
    mPicture.setDevicePixelRatio(density);
    // Wide enough to slide a whole period of the gradient.
    mSource = QImage(mPicture.width() + kPeriod, mPicture.height(), QImage::Format_RGB32);
    for (int y = 0; y < mSource.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(mSource.scanLine(y));
      for (int x = 0; x < mSource.width(); ++x) line[x] = qRgb(x & 0xFF, y & 0xFF, 0x80);
    }
    mTimer.setTimerType(Qt::PreciseTimer);
    mTimer.setInterval(kIntervalMs);
    connect(&mTimer, &QTimer::timeout, this, [this] {
      rewrite();
      repaint();
    });
    rewrite();
    mTimer.start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), mPicture);
  }

 private:
  static constexpr int kPeriod = 256;

  void rewrite() {
    mShift = (mShift + 1) % kPeriod;
    const size_t bytes = static_cast<size_t>(mPicture.width()) * sizeof(QRgb);
    for (int y = 0; y < mPicture.height(); ++y)
      std::memcpy(mPicture.scanLine(y),
                  mSource.constScanLine(y) + static_cast<size_t>(mShift) * sizeof(QRgb), bytes);
  }

  QImage mPicture;
  QImage mSource;
  int mShift = 0;
  QTimer mTimer;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  BareField field;
  field.setWindowTitle(QStringLiteral("Bare window"));
  field.show();
  return app.exec();
}

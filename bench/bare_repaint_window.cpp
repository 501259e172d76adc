// SPDX-License-Identifier: GPL-3.0-or-later
// The reference of bench_window: a bare Qt window that repaints its whole picture at a steady
// 20 ms, nothing else. The picture is 600 x 400, or twice that (shown at the same size) when the
// window sits on a screen of a device pixel ratio of 1.5 or more.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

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
    for (int y = 0; y < mPicture.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(mPicture.scanLine(y));
      for (int x = 0; x < mPicture.width(); ++x) line[x] = qRgb(x & 0xFF, y & 0xFF, 0x80);
    }
    mPicture.setDevicePixelRatio(density);
    mTimer.setTimerType(Qt::PreciseTimer);
    mTimer.setInterval(kIntervalMs);
    connect(&mTimer, &QTimer::timeout, this, [this] { repaint(); });
    mTimer.start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), mPicture);
  }

 private:
  QImage mPicture;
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

// SPDX-License-Identifier: GPL-3.0-or-later
// The reference of bench_startup and bench_memory: a bare Qt main window that links SDL2_mixer
// and opens its sound device as the game does, and shows a 600 x 400 picture after the same
// 50 ms first wait as the game's first tick. It runs until it is killed.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <string>

#include "BarePicture.h"
#include "platform/audio.h"

namespace {
// The game's first tick comes one start interval after start-up.
constexpr int kFirstWaitMs = 50;
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  auto* field = new QLabel(&window);
  field->setFixedSize(kBarePictureWidth, kBarePictureHeight);
  window.setCentralWidget(field);
  std::string error;
  if (!audio::OpenDevice(&error)) {
    std::fprintf(stderr, "sound device: %s\n", error.c_str());
    return 1;
  }
  window.show();
  QTimer first;
  first.setTimerType(Qt::PreciseTimer);
  first.setSingleShot(true);
  QObject::connect(&first, &QTimer::timeout, [field] {
    QImage picture(kBarePictureWidth, kBarePictureHeight, QImage::Format_RGB32);
    for (int y = 0; y < kBarePictureHeight; ++y) {
      auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < kBarePictureWidth; ++x) line[x] = 0xFF000000u | BarePixel(x, y);
    }
    field->setPixmap(QPixmap::fromImage(picture));
    field->repaint();
  });
  first.start(kFirstWaitMs);
  return app.exec();
}

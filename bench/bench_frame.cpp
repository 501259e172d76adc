// SPDX-License-Identifier: GPL-3.0-or-later
// One whole frame of the play field against a plain memory copy of the same bytes, and showing the
// frame against composing it.
//
// BM_Frame: clearBuffer, ten 140 x 148 masked birds at scattered places (four partly outside the
// field), the 432 x 31 title masked: what a running tick (or the title screen) draws, frame after
// frame at the same places. The reference is memcpy, row by row, of exactly the pixels the frame
// writes, as often as it writes them: the clear restores each rectangle the last frame drew
// (clipped), once, and each draw writes what it is found to write (run once on the field made
// transparent, so that nothing a draw leaves alone is counted: today it writes its whole clipped
// rectangle, a sprite and its mask of one size in one pass). It copies into the surface the
// frame is composed in. ratio = the median frame time / the median reference time, both timed
// once in every iteration of one loop, in alternating order (the reference first in one
// iteration, the frame first in the next), so that they see the same caches and clock and an
// iteration cut by the scheduler moves neither median.
//
// BM_DrawBuffer: drawBuffer (the synchronous repaint of what changed under the offscreen
// platform) against composing the frame. ratio = drawBuffer time / frame time.
//
// The pictures are synthetic (drawn here and written to a temporary folder as bitmap files, then
// loaded through MemoryDC as the game loads its own), so the figures do not depend on the art.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "graphics/GameScreen.h"
#include "graphics/MemoryDC.h"
#include "platform/PictureBox.h"
#include "platform/gdiSurfaces.h"

namespace {

constexpr int kFieldWidth = 600, kFieldHeight = 400;
constexpr int kBirdWidth = 140, kBirdHeight = 148;
constexpr int kTitleWidth = 432, kTitleHeight = 31;
constexpr int kPoses = 5;

struct Spot {
  int16_t x, y;
};
// Scattered as a busy field is: some birds reach past an edge, one corner, the rest inside.
constexpr std::array<Spot, 10> kBirds = {{{-70, 30},
                                          {50, 200},
                                          {230, -60},
                                          {400, 120},
                                          {520, 300},
                                          {100, 300},
                                          {300, 220},
                                          {470, -20},
                                          {-30, 280},
                                          {180, 60}}};
constexpr Spot kTitle = {84, 185};
// Passes over the destination a draw makes: the mask and the sprite together.
constexpr int kDrawPasses = 1;

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A sprite and its mask: the figure in colour on black, and black on white.
void drawPair(int width, int height, QColor colour, int seed, QImage& sprite, QImage& mask) {
  sprite = QImage(width, height, QImage::Format_RGB32);
  mask = QImage(width, height, QImage::Format_RGB32);
  sprite.fill(Qt::black);
  mask.fill(Qt::white);
  const QRect body(width / 8 + seed, height / 6, width * 3 / 4 - seed, height * 2 / 3);
  QPainter ps(&sprite), pm(&mask);
  ps.setPen(Qt::NoPen);
  pm.setPen(Qt::NoPen);
  ps.setBrush(colour);
  pm.setBrush(Qt::black);
  ps.drawEllipse(body);
  pm.drawEllipse(body);
}

struct Field {
  QTemporaryDir dir;
  PictureBox front;
  PictureBox buffer;
  GameScreen screen;
  std::array<MemoryDC, kPoses> sprites, masks;
  MemoryDC title, titleMask;
  std::vector<uint32_t> copySource;  // the reference's source, as large as the field
  struct Rect {
    int x, y, w, h;
  };
  std::vector<Rect> written;  // what the frame writes, clipped to the field
  bool writesFound = false;

  Field() {
    auto save = [this](const QImage& image, const QString& name) {
      const QString path = QDir(dir.path()).filePath(name);
      image.save(path, "BMP");
      return path.toStdString();
    };
    QImage background(kFieldWidth, kFieldHeight, QImage::Format_RGB32);
    for (int y = 0; y < kFieldHeight; ++y)
      for (int x = 0; x < kFieldWidth; ++x)
        background.setPixel(x, y, qRgb(40 + y / 3, 120 + x / 8, 255 - y / 2));
    const std::string backgroundFile = save(background, "BackGround.bmp");
    front.loadPicture(backgroundFile);
    QImage grey(kFieldWidth, kFieldHeight, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    buffer.setPicture(grey);
    buffer.hide();
    screen.load(front, buffer, backgroundFile);

    for (int i = 0; i < kPoses; ++i) {
      QImage s, m;
      drawPair(kBirdWidth, kBirdHeight, QColor::fromHsv(i * 60, 200, 220), i * 4, s, m);
      sprites[static_cast<size_t>(i)].load(save(s, QString("bird%1.bmp").arg(i)), kBirdWidth,
                                           kBirdHeight);
      masks[static_cast<size_t>(i)].load(save(m, QString("bird%1mask.bmp").arg(i)), kBirdWidth,
                                         kBirdHeight);
    }
    QImage s, m;
    drawPair(kTitleWidth, kTitleHeight, QColor(250, 220, 40), 0, s, m);
    title.load(save(s, "title.bmp"), kTitleWidth, kTitleHeight);
    titleMask.load(save(m, "titlemask.bmp"), kTitleWidth, kTitleHeight);

    copySource.assign(static_cast<size_t>(kFieldWidth) * kFieldHeight, 0xFF336699u);
    // No drawn rectangle holds another, so the clear restores each of them.
    std::vector<Rect> drawn;
    auto clipped = [&drawn](Spot at, int w, int h) {
      const int x0 = std::max<int>(at.x, 0), y0 = std::max<int>(at.y, 0);
      const int x1 = std::min(at.x + w, kFieldWidth), y1 = std::min(at.y + h, kFieldHeight);
      if (x1 > x0 && y1 > y0) drawn.push_back({x0, y0, x1 - x0, y1 - y0});
    };
    for (Spot at : kBirds) clipped(at, kBirdWidth, kBirdHeight);
    clipped(kTitle, kTitleWidth, kTitleHeight);
    written = drawn;  // the clear
    const std::vector<Rect> runs = drawWrites(drawn);
    for (int pass = 0; pass < kDrawPasses; ++pass)  // the draws
      written.insert(written.end(), runs.begin(), runs.end());
  }

  // The pixels each draw writes, as runs of rows: each draw is run once on its rectangle with the
  // field's pixels made transparent there, and what comes back opaque (every sprite and mask pixel
  // is) is what it wrote. The field is whole again afterwards.
  std::vector<Rect> drawWrites(const std::vector<Rect>& drawn) {
    std::vector<Rect> runs;
    gdi::Surface* surface = gdi::SurfaceOf(front.hDC());
    // Every bird reaches into the field, so the rectangles are the draws in their order.
    if (!surface || drawn.size() != kBirds.size() + 1) return runs;
    composeFrame();
    uint32_t* pixels = surface->pixels.data();
    const auto at = [pixels](int x, int y) -> uint32_t& {
      return pixels[static_cast<size_t>(y) * kFieldWidth + static_cast<size_t>(x)];
    };
    for (size_t i = 0; i < drawn.size(); ++i) {
      const Rect& r = drawn[i];
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) at(x, y) &= 0x00FFFFFFu;
      if (i < kBirds.size())
        screen.draw(sprites[i % kPoses], masks[i % kPoses], kBirds[i].x, kBirds[i].y);
      else
        screen.draw(title, titleMask, kTitle.x, kTitle.y);
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w;) {
          if ((at(x, y) >> 24) == 0) {
            ++x;
            continue;
          }
          const int from = x;
          while (x < r.x + r.w && (at(x, y) >> 24) != 0) ++x;
          runs.push_back({from, y, x - from, 1});
        }
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) at(x, y) |= 0xFF000000u;
    }
    composeFrame();
    writesFound = !runs.empty();
    return runs;
  }

  bool ready() const {
    for (size_t i = 0; i < kPoses; ++i)
      if (sprites[i].HDC() == 0 || masks[i].HDC() == 0) return false;
    return title.HDC() != 0 && titleMask.HDC() != 0 && gdi::SurfaceOf(front.hDC()) != nullptr &&
           writesFound;
  }

  void composeFrame() {
    screen.clearBuffer();
    for (size_t i = 0; i < kBirds.size(); ++i)
      screen.draw(sprites[i % kPoses], masks[i % kPoses], kBirds[i].x, kBirds[i].y);
    screen.draw(title, titleMask, kTitle.x, kTitle.y);
  }

  void copyReference() {
    uint32_t* dst = gdi::SurfaceOf(front.hDC())->pixels.data();
    const uint32_t* src = copySource.data();
    for (const Rect& r : written)
      for (int y = r.y; y < r.y + r.h; ++y) {
        const size_t at = static_cast<size_t>(y * kFieldWidth + r.x);
        std::memcpy(dst + at, src + at, static_cast<size_t>(r.w) * sizeof(uint32_t));
      }
    benchmark::ClobberMemory();
  }

  int64_t bytesWritten() const {
    int64_t n = 0;
    for (const Rect& r : written) n += int64_t{r.w} * r.h * 4;
    return n;
  }
};

// Made in main, inside the application's lifetime: widgets must go before the application does.
std::unique_ptr<Field> theField;
Field& field() {
  return *theField;
}

void BM_Frame(benchmark::State& state) {
  Field& f = field();
  if (!f.ready()) {
    state.SkipWithError("the synthetic pictures did not load");
    return;
  }
  std::vector<double> frames, references;
  bool referenceFirst = true;
  for (auto _ : state) {
    const auto timed = [](const auto& work) {
      const auto t0 = Clock::now();
      work();
      benchmark::ClobberMemory();
      return seconds(Clock::now() - t0);
    };
    const auto frame = [&f] { f.composeFrame(); };
    const auto reference = [&f] { f.copyReference(); };
    double frameTime = 0, referenceTime = 0;
    if (referenceFirst) {
      referenceTime = timed(reference);
      frameTime = timed(frame);
    } else {
      frameTime = timed(frame);
      referenceTime = timed(reference);
    }
    referenceFirst = !referenceFirst;
    frames.push_back(frameTime);
    references.push_back(referenceTime);
    state.SetIterationTime(frameTime);
  }
  const double frame = Median(frames), reference = Median(references);
  state.counters["ratio"] = frame / reference;
  state.counters["frame_us"] = frame * 1e6;
  state.counters["memcpy_us"] = reference * 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.bytesWritten());
}
// At about 0.1 ms a frame, two seconds give some ten thousand pairs.
BENCHMARK(BM_Frame)->UseManualTime()->MinTime(2)->Unit(benchmark::kMicrosecond);

void BM_DrawBuffer(benchmark::State& state) {
  Field& f = field();
  if (!f.ready()) {
    state.SkipWithError("the synthetic pictures did not load");
    return;
  }
  f.front.show();
  QCoreApplication::processEvents();
  double showTotal = 0, composeTotal = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    f.composeFrame();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    f.screen.drawBuffer();
    const auto t2 = Clock::now();
    composeTotal += seconds(t1 - t0);
    showTotal += seconds(t2 - t1);
    state.SetIterationTime(seconds(t2 - t1));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = showTotal / composeTotal;
  state.counters["drawBuffer_us"] = showTotal / n * 1e6;
  state.counters["frame_us"] = composeTotal / n * 1e6;
}
BENCHMARK(BM_DrawBuffer)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // No display needed: the field is painted by the offscreen platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  theField = std::make_unique<Field>();
  benchmark::RunSpecifiedBenchmarks();
  theField.reset();
  benchmark::Shutdown();
  return 0;
}

// One tick of the game against the tick's own length (20 ms, the fastest speed). Each case is one
// BENCHMARK function reporting the user counter "ratio" = time of one tick's work / 20 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <array>
#include <chrono>

#include "birds/Constants.h"
#include "birds/clsBird.h"
#include "birds/modBirds.h"
#include "graphics/GameScreen.h"
#include "platform/PictureBox.h"
#include "platform/toolkit.h"
#include "sound/DSound.h"
#include "sound/modSound.h"

namespace {

constexpr double kTickSeconds = 0.020;

// The bird tables and a play field of their own, made once for every run of the birds' case.
struct BirdField {
  BirdField() {
    toolkit::SetProgramFolder(QUELPY_GAME_DIR);
    InitDSound(0);
    SetSoundOn(true);
    LoadBirds();
    QImage field(600, 400, QImage::Format_RGB32);
    field.fill(Qt::white);
    front.setPicture(field);
    buffer.setPicture(field);
    screen.load(front, buffer, toolkit::ProgramPath("\\Graphics\\BackGround.bmp"));
    screen.clearBuffer();
  }
  PictureBox front, buffer;
  GameScreen screen;
};

// Ten flying birds move and draw themselves into the back buffer, as every running tick does;
// the frame's clear and copy to the screen are not part of this case.
void BM_BirdsMoveAndDraw(benchmark::State& state) {
  static BirdField field;
  GameScreen& screen = field.screen;

  Randomize(2024);
  std::array<clsBird, 10> birds;
  for (auto& bird : birds) {
    bird.init(screen);
    bird.appear();
  }
  // Let them fly onto the field before measuring.
  for (int i = 0; i < 30; ++i)
    for (auto& bird : birds) bird.move();

  using Clock = std::chrono::steady_clock;
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (auto& bird : birds) {
      bird.move();
      bird.draw();
    }
    spent += Clock::now() - start;
    benchmark::ClobberMemory();
  }
  const double perTick =
      std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
  state.counters["ratio"] = perTick / kTickSeconds;
}
BENCHMARK(BM_BirdsMoveAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // A benchmark needs neither a display nor a sound device.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

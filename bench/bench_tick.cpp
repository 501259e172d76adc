// SPDX-License-Identifier: GPL-3.0-or-later
// One tick of the game against the tick's own length (20 ms, the fastest speed). Each case is one
// BENCHMARK function reporting the user counter "ratio" = time of one tick's work / 20 ms: the
// birds alone, and a whole running tick of the game.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <memory>

#include "BenchSupport.h"
#include "birds/clsBird.h"
#include "birds/modBirds.h"
#include "game/frmBirds_Main.h"
#include "game/modGame.h"
#include "graphics/GameScreen.h"
#include "platform/PictureBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Random.h"
#include "sound/DSound.h"
#include "sound/modSound.h"
#include "ui/Forms.h"

namespace {

constexpr double kTickSeconds = 0.020;

// The bird tables and a play field of their own, made once for every run of the birds' case.
struct BirdField {
  BirdField() {
    toolkit::SetProgramFolder(QUELPY_GAME_DIR);
    InitDSound(0);
    sound.SetSoundOn(true);
    tables.LoadBirds();
    QImage field(600, 400, QImage::Format_RGB32);
    field.fill(Qt::white);
    front.setPicture(field);
    buffer.setPicture(field);
    screen.load(front, buffer, toolkit::ProgramPath("\\Graphics\\BackGround.bmp"));
    screen.clearBuffer();
  }
  modSound sound;
  modBirds tables;
  PictureBox front, buffer;
  GameScreen screen;
};

// Ten flying birds move and draw themselves into the back buffer, as every running tick does;
// the frame's clear and copy to the screen are not part of this case.
void BM_BirdsMoveAndDraw(benchmark::State& state) {
  static BirdField field;
  GameScreen& screen = field.screen;

  Randomize(2024);
  std::vector<clsBird> birds(10, clsBird(field.tables, field.sound));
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

// The whole game in a program folder of its own (the built pictures and sounds linked in), so
// that the score file it makes is not the player's.
struct LoadedGame {
  LoadedGame() {
    LinkBuiltAssets(folder.path());
    toolkit::SetProgramFolder(folder.path().toStdString());
    form = std::make_unique<frmBirds_Main>();
    loaded = form->Form_Load(2024);
    form->show();
    QApplication::processEvents();
  }
  ~LoadedGame() {
    form.reset();
    UnloadForms();
    toolkit::SetProgramFolder(std::string());
  }
  QTemporaryDir folder;
  std::unique_ptr<frmBirds_Main> form;
  bool loaded = false;
};

// One running tick with ten birds on the field, as the timer delivers it: the rules, the frame
// composed in the back buffer, and the copy onto the visible field with its repaint.
void BM_RunningTickWithTenBirds(benchmark::State& state) {
  LoadedGame game;
  if (!game.loaded) {
    state.SkipWithError("start-up failed");
    return;
  }
  frmBirds_Main& form = *game.form;
  form.tmrGame_Timer();  // the title screen
  form.mnuGo_Click();
  for (int i = 0; i < 10; ++i) form.game().AddBird();
  // With every slot taken the arrival finds no idle bird, so nine live birds never become ten
  // and the game is never lost while it is measured.
  form.game().birdCount = 9;
  for (int i = 0; i < 30; ++i) form.tmrGame_Timer();  // onto the field

  using Clock = std::chrono::steady_clock;
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    form.tmrGame_Timer();
    spent += Clock::now() - start;
  }
  if (form.game().gameState != modGame::kRunning)
    state.SkipWithError("the game did not keep running");
  const double perTick =
      std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
  state.counters["ratio"] = perTick / kTickSeconds;
}
BENCHMARK(BM_RunningTickWithTenBirds)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksInApp(argc, argv);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// How evenly the game timer ticks at its fastest speed, against a bare precise QTimer in the same
// process under the same load: the game runs with ten birds on the field and its real timer
// delivers the ticks through the event loop; then a QTimer of the same kind with nothing connected
// to it runs at the same interval; the two take turns. Every interval between two timeouts is
// compared with the 20 ms asked for. Reports the median, the 95th and the 99th percentile of each
// one's error over all turns, and "ratio": for each pair of turns, the game's 95th percentile /
// the bare timer's, the median over the pairs. The 99th percentile is shown but carries no ratio:
// it is the 20th worst of 2000 intervals, and a few late ticks more or less (whatever else the
// machine runs) move it by half or double from run to run, while the paired 95th percentiles stay
// within a few per cent.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "game/frmBirds_Main.h"
#include "game/modGame.h"
#include "platform/ProgramFolder.h"
#include "ui/Forms.h"

namespace {

constexpr double kIntervalMs = 20.0;
// Two seconds of ticks at a turn, twenty turns each: short turns, so that whatever else the
// machine does falls on both alike, and 2000 intervals each.
constexpr int kIntervals = 100;
constexpr int kRounds = 20;

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, index == 0 ? 0 : index - 1)];
}

void BM_TickIntervalAt20ms(benchmark::State& state) {
  // The game in a program folder of its own, so that the score file it makes is not the player's.
  QTemporaryDir folder;
  LinkBuiltAssets(folder.path());
  toolkit::SetProgramFolder(folder.path().toStdString());
  auto form = std::make_unique<frmBirds_Main>();
  if (!form->Form_Load(2024)) {
    state.SkipWithError("start-up failed");
    return;
  }
  form->show();
  form->tmrGame_Timer();
  form->mnuGo_Click();
  for (int i = 0; i < 10; ++i) form->game().AddBird();
  // Every slot is taken, so nine live birds never become ten and the game is never lost.
  form->game().birdCount = 9;
  while (form->game().timerInterval > modGame::kFastestInterval) form->mnuIncreseSpeed_Click();

  // The stamp is taken as each timeout arrives, before anything else connected to it runs.
  const auto measure = [](QTimer& timer, const std::function<void()>& handler) {
    std::vector<double> errors;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = -1;
    const auto stamp = QObject::connect(&timer, &QTimer::timeout, [&]() {
      const qint64 now = clock.nsecsElapsed();
      if (last >= 0)
        errors.push_back(std::abs(static_cast<double>(now - last) / 1e6 - kIntervalMs));
      last = now;
      if (static_cast<int>(errors.size()) >= kIntervals) loop.quit();
    });
    QMetaObject::Connection work;
    if (handler) work = QObject::connect(&timer, &QTimer::timeout, handler);
    clock.start();
    timer.start();
    loop.exec();
    timer.stop();
    QObject::disconnect(stamp);
    QObject::disconnect(work);
    return errors;
  };

  QObject::disconnect(&form->tmrGame, &QTimer::timeout, form.get(), &frmBirds_Main::tmrGame_Timer);
  QTimer bare;
  bare.setTimerType(Qt::PreciseTimer);
  bare.setInterval(static_cast<int>(kIntervalMs));
  std::vector<double> gameErrors, bareErrors, turnRatios;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const std::vector<double> g = measure(form->tmrGame, [&form] { form->tmrGame_Timer(); });
      const std::vector<double> b = measure(bare, nullptr);
      gameErrors.insert(gameErrors.end(), g.begin(), g.end());
      bareErrors.insert(bareErrors.end(), b.begin(), b.end());
      turnRatios.push_back(Percentile(g, 0.95) / Percentile(b, 0.95));
    }
  }
  QObject::connect(&form->tmrGame, &QTimer::timeout, form.get(), &frmBirds_Main::tmrGame_Timer);
  if (form->game().gameState != modGame::kRunning)
    state.SkipWithError("the game did not keep running");
  for (const double fraction : {0.50, 0.95, 0.99}) {
    const std::string name = "p" + std::to_string(static_cast<int>(fraction * 100)) + "_error_ms";
    state.counters[name] = Percentile(gameErrors, fraction);
    state.counters["bare_" + name] = Percentile(bareErrors, fraction);
  }
  state.counters["ratio"] = Median(turnRatios);

  form.reset();
  UnloadForms();
  toolkit::SetProgramFolder(std::string());
}
BENCHMARK(BM_TickIntervalAt20ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksInApp(argc, argv);
}

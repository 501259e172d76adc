// How evenly the game timer ticks at its fastest speed: the game runs with ten birds on the
// field, its real timer (a precise QTimer) delivers the ticks through the event loop, and every
// interval between two ticks is compared with the 20 ms asked for. Reports the median and the
// 99th percentile of the error, and "ratio" = the 99th percentile of the error / 20 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "game/modGame.h"
#include "platform/toolkit.h"
#include "ui/Forms.h"
#include "ui/frmBirds_Main.h"

namespace {

constexpr double kIntervalMs = 20.0;
// Five seconds of ticks.
constexpr int kIntervals = 250;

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
  for (int i = 0; i < 10; ++i) modGame::AddBird();
  // Every slot is taken, so nine live birds never become ten and the game is never lost.
  modGame::birdCount = 9;
  while (modGame::timerInterval > modGame::kFastestInterval) form->mnuIncreseSpeed_Click();

  std::vector<double> errors;
  for (auto _ : state) {
    errors.clear();
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = -1;
    // The stamp is taken as each timer event arrives, before the game's own handler runs.
    QObject::disconnect(&form->tmrGame, &QTimer::timeout, form.get(),
                        &frmBirds_Main::tmrGame_Timer);
    const auto stamp = QObject::connect(&form->tmrGame, &QTimer::timeout, [&]() {
      const qint64 now = clock.nsecsElapsed();
      if (last >= 0) errors.push_back(std::abs((now - last) / 1e6 - kIntervalMs));
      last = now;
      if (static_cast<int>(errors.size()) >= kIntervals) loop.quit();
    });
    const auto handler = QObject::connect(&form->tmrGame, &QTimer::timeout, form.get(),
                                          &frmBirds_Main::tmrGame_Timer);
    clock.start();
    form->tmrGame.start();
    loop.exec();
    form->tmrGame.stop();
    QObject::disconnect(stamp);
    QObject::disconnect(handler);
  }
  if (modGame::gameState != modGame::kRunning) state.SkipWithError("the game did not keep running");
  const double p50 = Percentile(errors, 0.50);
  const double p99 = Percentile(errors, 0.99);
  state.counters["p50_error_ms"] = p50;
  state.counters["p99_error_ms"] = p99;
  state.counters["ratio"] = p99 / kIntervalMs;

  form.reset();
  UnloadForms();
  toolkit::SetProgramFolder(std::string());
}
BENCHMARK(BM_TickIntervalAt20ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksInApp(argc, argv);
}

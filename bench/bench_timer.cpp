// SPDX-License-Identifier: GPL-3.0-or-later
// How evenly the game timer ticks at its fastest speed, against a bare precise QTimer under the
// same load: the game runs with ten birds on the field and its real timer delivers the ticks
// through the event loop; then a QTimer of the same kind with nothing connected to it runs at the
// same interval in the same process; the two take turns of 2 seconds. Every interval between two
// timeouts is compared with the 20 ms asked for.
//
// The run is nine separate processes, one after the other, each making four pairs of turns (every
// other process starting with the bare timer's turn). A process's figure is the median over its
// pairs of the game's 95th percentile / the bare timer's; "ratio" is the median over the
// processes. A process of its own each time draws afresh what a process is dealt (where its
// threads run, what its memory costs, what else the machine runs just then), and the median over
// nine keeps one unlucky process from moving the figure; ratio_low and ratio_high are the least
// and the greatest process figures. The median, 95th and 99th percentiles of each side are the
// medians over the processes too. The 99th percentile carries no ratio: it is the 4th worst of
// 400 intervals, and a few late ticks more or less move it by half or double.
//
// `bench_timer --timer_process=PAIRS[,bare]` is one such process: it prints its figures on one
// line ("ratio g50 g95 g99 b50 b95 b99").

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
// Two seconds of ticks at a turn: short turns, so that whatever else the machine does falls on
// both alike.
constexpr int kIntervals = 100;
constexpr int kPairsPerProcess = 4;
constexpr int kProcesses = 9;

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, index == 0 ? 0 : index - 1)];
}

// One process's figures, in the order it prints them.
struct ProcessFigures {
  double ratio = 0;
  double game[3] = {};  // p50, p95, p99 error, ms
  double bare[3] = {};
};
constexpr double kFractions[3] = {0.50, 0.95, 0.99};

// The measuring process: the game with ten birds at its fastest speed, and a bare timer, taking
// turns. False on failure, with the reason in *error.
bool MeasureTurns(int pairs, bool bareFirst, ProcessFigures* figures, std::string* error) {
  // The game in a program folder of its own, so that the score file it makes is not the player's.
  QTemporaryDir folder;
  LinkBuiltAssets(folder.path());
  toolkit::SetProgramFolder(folder.path().toStdString());
  auto form = std::make_unique<frmBirds_Main>();
  if (!form->Form_Load(2024)) {
    *error = "start-up failed";
    return false;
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
  std::vector<double> gameErrors, bareErrors, pairRatios;
  for (int pair = 0; pair < pairs; ++pair) {
    std::vector<double> g, b;
    if (bareFirst) b = measure(bare, nullptr);
    g = measure(form->tmrGame, [&form] { form->tmrGame_Timer(); });
    if (!bareFirst) b = measure(bare, nullptr);
    gameErrors.insert(gameErrors.end(), g.begin(), g.end());
    bareErrors.insert(bareErrors.end(), b.begin(), b.end());
    pairRatios.push_back(Percentile(g, 0.95) / Percentile(b, 0.95));
  }
  const bool running = form->game().gameState == modGame::kRunning;
  form.reset();
  UnloadForms();
  toolkit::SetProgramFolder(std::string());
  if (!running) {
    *error = "the game did not keep running";
    return false;
  }
  figures->ratio = Median(pairRatios);
  for (int k = 0; k < 3; ++k) {
    figures->game[k] = Percentile(gameErrors, kFractions[k]);
    figures->bare[k] = Percentile(bareErrors, kFractions[k]);
  }
  return true;
}

// Runs one measuring process and reads its line.
bool RunProcess(int pairs, bool bareFirst, ProcessFigures* figures, std::string* error) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(QCoreApplication::applicationFilePath(),
                {QString("--timer_process=%1%2").arg(pairs).arg(bareFirst ? ",bare" : "")});
  const int budgetMs = 60000 + pairs * 2 * kIntervals * static_cast<int>(kIntervalMs) * 4;
  if (!process.waitForFinished(budgetMs) || process.exitCode() != 0) {
    process.kill();
    process.waitForFinished();
    *error =
        "a measuring process failed: " + process.readAllStandardOutput().trimmed().toStdString();
    return false;
  }
  const QStringList fields =
      QString::fromUtf8(process.readAllStandardOutput()).simplified().split(' ');
  if (fields.size() != 7) {
    *error = "a measuring process printed no figures";
    return false;
  }
  std::vector<double> v;
  for (const QString& f : fields) v.push_back(f.toDouble());
  figures->ratio = v[0];
  for (size_t k = 0; k < 3; ++k) {
    figures->game[k] = v[1 + k];
    figures->bare[k] = v[4 + k];
  }
  return true;
}

void BM_TickIntervalAt20ms(benchmark::State& state) {
  std::vector<ProcessFigures> runs;
  for (auto _ : state) {
    for (int p = 0; p < kProcesses; ++p) {
      ProcessFigures figures;
      std::string error;
      if (!RunProcess(kPairsPerProcess, p % 2 == 1, &figures, &error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      runs.push_back(figures);
    }
  }
  const auto medianOf = [&runs](const std::function<double(const ProcessFigures&)>& pick) {
    std::vector<double> v;
    for (const ProcessFigures& r : runs) v.push_back(pick(r));
    return Median(v);
  };
  for (size_t k = 0; k < 3; ++k) {
    const std::string name =
        "p" + std::to_string(static_cast<int>(kFractions[k] * 100)) + "_error_ms";
    state.counters[name] = medianOf([k](const ProcessFigures& r) { return r.game[k]; });
    state.counters["bare_" + name] = medianOf([k](const ProcessFigures& r) { return r.bare[k]; });
  }
  std::vector<double> ratios;
  for (const ProcessFigures& r : runs) ratios.push_back(r.ratio);
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_low"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_high"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["processes"] = static_cast<double>(runs.size());
}
BENCHMARK(BM_TickIntervalAt20ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// --timer_process=PAIRS[,bare]: measures in this process and prints the figures.
int MeasuringProcess(const std::string& spec, int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  const int pairs = std::max(1, std::atoi(spec.c_str()));
  const bool bareFirst = spec.find(",bare") != std::string::npos;
  ProcessFigures f;
  std::string error;
  if (!MeasureTurns(pairs, bareFirst, &f, &error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  std::printf("%.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", f.ratio, f.game[0], f.game[1], f.game[2],
              f.bare[0], f.bare[1], f.bare[2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string flag = "--timer_process=";
  if (argc == 2 && std::string(argv[1]).rfind(flag, 0) == 0)
    return MeasuringProcess(std::string(argv[1]).substr(flag.size()), argc, argv);
  return RunBenchmarksInApp(argc, argv);
}

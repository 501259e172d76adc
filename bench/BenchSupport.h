// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the game's benchmarks share: a QApplication that needs neither a display nor a sound
// device, and a program folder of their own with the built pictures and sounds linked in (so that
// the score file a benchmark's game makes is not the player's).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QString>
#include <algorithm>
#include <vector>

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

inline void LinkBuiltAssets(const QString& folder) {
  const QString built = QStringLiteral(QUELPY_GAME_DIR);
  QFile::link(built + QStringLiteral("/Graphics"), folder + QStringLiteral("/Graphics"));
  QFile::link(built + QStringLiteral("/Sounds"), folder + QStringLiteral("/Sounds"));
}

inline int RunBenchmarksInApp(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Peak resident memory as a player gets it: the game, exec'd from a copy of its program folder
// on an X server of the benchmark's own, after a few seconds of title screen, against the bare
// reference window (bare_window) a few seconds after its picture showed. VmHWM is read from
// /proc/PID/status while each process still lives.
//
// Counters: ratio = the game's median VmHWM / the bare window's; game_mib and bare_mib.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BarePicture.h"
#include "RealProgram.h"

namespace {

constexpr double kTimeoutSeconds = 20;
constexpr auto kTitleScreenTime = std::chrono::seconds(3);
constexpr int kRuns = 3;
constexpr double kKiBPerMiB = 1024;

double PeakMiB(const PrivateXServer& server, const std::string& program, const std::string& folder,
               const PixelPattern& pattern, std::string* error) {
  WatchedProgram run(server, {program}, folder);
  if (!run.waitMapped(kTimeoutSeconds) || !run.waitPattern(pattern, kTimeoutSeconds)) {
    *error = program + ": " + run.error();
    return -1;
  }
  std::this_thread::sleep_for(kTitleScreenTime);
  const long kib = run.peakResidentKiB();
  if (kib < 0) *error = program + ": no VmHWM in /proc";
  return kib < 0 ? -1 : static_cast<double>(kib) / kKiBPerMiB;
}

void BM_PeakResidentMemory(benchmark::State& state) {
  const StartingPoint start;
  if (const std::string why = start.error(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const auto& [server, folder, title, bare] = start;
  std::vector<double> game, reference;
  std::string error;
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      const double b = PeakMiB(server, QUELPY_BARE_WINDOW_EXE, folder.path(), bare, &error);
      const double g = b < 0 ? -1 : PeakMiB(server, folder.program(), folder.path(), title, &error);
      if (g < 0) {
        state.SkipWithError(error.c_str());
        return;
      }
      reference.push_back(b);
      game.push_back(g);
    }
  }
  const double g = Median(game), b = Median(reference);
  state.counters["ratio"] = g / b;
  state.counters["game_mib"] = g;
  state.counters["bare_mib"] = b;
}
BENCHMARK(BM_PeakResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

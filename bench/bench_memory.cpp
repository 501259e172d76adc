// SPDX-License-Identifier: GPL-3.0-or-later
// Peak resident memory as a player gets it: the game, exec'd from a copy of its program folder
// on an X server of the benchmark's own, after a few seconds of title screen, against the bare
// reference window (bare_window) a few seconds after its picture showed. VmHWM is read from
// /proc/PID/status while each process still lives.
//
// Counters: ratio = the game's median VmHWM / the bare window's; game_mib and bare_mib.
//
// BM_PeakResidentMemory200: the same at 200 % scaling (QT_SCALE_FACTOR=2 for both programs), where
// the field is composed at twice the density from the twice-sized pictures; the game at 100 % runs
// alternately with them. ratio = the game's median at 200 % / the bare window's at 200 %;
// above_100_mib = the game's median at 200 % minus its median at 100 %.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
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
// At 200 % the first frame's pixels are not those of the 1x pictures: the programs are given this
// long after the mapping to show it.
constexpr auto kFirstFrameTime = std::chrono::seconds(1);

// With no pattern, waits for the mapping and then kFirstFrameTime.
double PeakMiB(const PrivateXServer& server, const std::string& program, const std::string& folder,
               const PixelPattern* pattern, std::string* error) {
  WatchedProgram run(server, {program}, folder);
  if (!run.waitMapped(kTimeoutSeconds) ||
      (pattern && !run.waitPattern(*pattern, kTimeoutSeconds))) {
    *error = program + ": " + run.error();
    return -1;
  }
  if (!pattern) std::this_thread::sleep_for(kFirstFrameTime);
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
      const double b = PeakMiB(server, QUELPY_BARE_WINDOW_EXE, folder.path(), &bare, &error);
      const double g =
          b < 0 ? -1 : PeakMiB(server, folder.program(), folder.path(), &title, &error);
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

// Sets QT_SCALE_FACTOR for the programs started while it lives (they inherit the environment).
class ScaleFactor {
 public:
  explicit ScaleFactor(const char* factor) { setenv("QT_SCALE_FACTOR", factor, 1); }
  ~ScaleFactor() { unsetenv("QT_SCALE_FACTOR"); }
  ScaleFactor(const ScaleFactor&) = delete;
  ScaleFactor& operator=(const ScaleFactor&) = delete;
};

void BM_PeakResidentMemory200(benchmark::State& state) {
  const StartingPoint start;
  if (const std::string why = start.error(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const auto& [server, folder, title, bare] = start;
  std::vector<double> game100, game200, bare200;
  std::string error;
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      const double one = PeakMiB(server, folder.program(), folder.path(), &title, &error);
      double b = -1, g = -1;
      if (one >= 0) {
        const ScaleFactor twice("2");
        b = PeakMiB(server, QUELPY_BARE_WINDOW_EXE, folder.path(), nullptr, &error);
        g = b < 0 ? -1 : PeakMiB(server, folder.program(), folder.path(), nullptr, &error);
      }
      if (g < 0) {
        state.SkipWithError(error.c_str());
        return;
      }
      game100.push_back(one);
      bare200.push_back(b);
      game200.push_back(g);
    }
  }
  const double g = Median(game200), b = Median(bare200), one = Median(game100);
  state.counters["ratio"] = g / b;
  state.counters["game_mib"] = g;
  state.counters["bare_mib"] = b;
  state.counters["game_100_mib"] = one;
  state.counters["above_100_mib"] = g - one;
}
BENCHMARK(BM_PeakResidentMemory200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

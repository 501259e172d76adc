// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up as a player gets it: the game, exec'd from a copy of its program folder on an X server
// of the benchmark's own, against the bare reference window (bare_window), each in a process of
// its own, the two alternating so that both see the same machine. Two cases: from exec to the
// main window mapped, and from exec to the first title frame on the screen (the bare window's
// picture, shown after the same 50 ms first wait).
//
// Counters: ratio = the game's median / the bare window's median; game_ms and bare_ms.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BarePicture.h"
#include "RealProgram.h"

namespace {

constexpr double kTimeoutSeconds = 20;
constexpr int kRunsPerCase = 15;

enum class Until { kMapped, kFrame };

// One start of a program; its time in ms, or a negative number with the reason in error.
double TimeOneStart(const PrivateXServer& server, const std::string& program,
                    const std::string& folder, const PixelPattern& pattern, Until until,
                    std::string* error) {
  WatchedProgram run(server, {program}, folder);
  if (!run.waitMapped(kTimeoutSeconds) ||
      (until == Until::kFrame && !run.waitPattern(pattern, kTimeoutSeconds))) {
    *error = program + ": " + run.error();
    return -1;
  }
  return until == Until::kMapped ? run.mappedMs() : run.shownMs();
}

void Measure(benchmark::State& state, Until until) {
  const StartingPoint start;
  if (const std::string why = start.error(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const auto& [server, folder, title, bare] = start;
  const std::string bareProgram = QUELPY_BARE_WINDOW_EXE;
  std::vector<double> game, reference;
  std::string error;
  // The first start of each fills the font and file caches that every later start finds.
  bool warm = true;
  for (auto _ : state) {
    for (int i = 0; i < (warm ? 1 : kRunsPerCase); ++i) {
      const double b = TimeOneStart(server, bareProgram, folder.path(), bare, until, &error);
      const double g =
          b < 0 ? -1 : TimeOneStart(server, folder.program(), folder.path(), title, until, &error);
      if (g < 0) {
        state.SkipWithError(error.c_str());
        return;
      }
      if (warm) continue;
      reference.push_back(b);
      game.push_back(g);
    }
    warm = false;
  }
  const double g = Median(game), b = Median(reference);
  state.counters["ratio"] = g / b;
  state.counters["game_ms"] = g;
  state.counters["bare_ms"] = b;
}

void BM_ExecToWindowMapped(benchmark::State& state) {
  Measure(state, Until::kMapped);
}
void BM_ExecToFirstTitleFrame(benchmark::State& state) {
  Measure(state, Until::kFrame);
}
// One iteration warms the caches, the second measures.
BENCHMARK(BM_ExecToWindowMapped)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecToFirstTitleFrame)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// SPDX-License-Identifier: GPL-3.0-or-later
// The CPU the game takes in a real window, against two references that show the same on the same
// X server. Each runs as a program of its own on an Xvfb that this benchmark starts (-displayfd),
// on Qt's xcb platform, with the same D-Bus setting and SDL's dummy sound driver:
//   - the game (playing_game: the game's own window and loop at its 20 ms tick), on the title
//     screen or playing with exactly 3 or 9 birds;
//   - "whole": bare_repaint_window, a bare Qt window that rewrites and repaints its whole picture
//     (600 x 400) every 20 ms;
//   - "minimal": minimal_x_client, an Xlib + MIT-SHM client that moves as many masked 140 x 148
//     sprites as the game shows birds (one on the title screen) and sends only the rectangles that
//     changed, with one XSync a frame.
// A program's CPU is the sum over all its threads (/proc/PID/task/*/schedstat: the main thread,
// Qt's X event thread, SDL's mixing thread), read over the same stretch of wall time once it has
// settled. Each round runs the three one after the other, the order turning from round to round;
// the figures are medians over the rounds.
//
// Counters: ratio = the game's CPU / the whole-picture window's, ratio_minimal = the game's CPU /
// the minimal client's (medians of the per-round ratios); game_cpu_pct, whole_cpu_pct and
// minimal_cpu_pct (per cent of one core), with game_sound_thread_pct the part of game_cpu_pct
// that SDL's mixing thread takes (the references have none); and the X server's share while each
// ran (x_game_pct, x_whole_pct, x_minimal_pct), which the ratios leave out.

#include <benchmark/benchmark.h>
#include <dirent.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RealProgram.h"

namespace {

constexpr int kRounds = 5;
constexpr auto kSettle = std::chrono::milliseconds(1500);
constexpr auto kMeasured = std::chrono::seconds(4);
constexpr double kTimeoutSeconds = 20;

struct Case {
  int birds;  // 0: the title screen
  int scale;
};

enum Program : size_t { kGame, kWhole, kMinimal, kPrograms };

// Nanoseconds that every thread of the process now living has run on a CPU; those of SDL's
// mixing thread (named "SDLAudio...") also in *sound.
long long CpuNanoseconds(pid_t pid, long long* sound = nullptr) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (!folder) return -1;
  long long sum = 0;
  if (sound) *sound = 0;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    std::ifstream in(task + "/schedstat");
    long long ns = 0;
    if (!(in >> ns)) continue;
    sum += ns;
    std::string name;
    if (sound && std::getline(std::ifstream(task + "/comm") >> std::ws, name) &&
        name.rfind("SDLAudio", 0) == 0)
      *sound += ns;
  }
  closedir(folder);
  return sum;
}

struct Usage {
  double program = 0;  // share of one core
  double sound = 0;    // of it, SDL's mixing thread
  double server = 0;
};

std::vector<std::string> CommandOf(Program program, const Case& c, const std::string& folder) {
  switch (program) {
    case kGame:
      return c.birds == 0 ? std::vector<std::string>{QUELPY_PLAYING_GAME, folder}
                          : std::vector<std::string>{QUELPY_PLAYING_GAME, folder, "--birds",
                                                     std::to_string(c.birds)};
    case kWhole:
      return {QUELPY_BARE_WINDOW};
    default:
      return {QUELPY_MINIMAL_CLIENT, "--sprites", std::to_string(c.birds == 0 ? 1 : c.birds),
              "--scale", std::to_string(c.scale)};
  }
}

Usage Measure(const PrivateXServer& server, const std::string& folder, Program program,
              const Case& c, std::string* error) {
  WatchedProgram run(server, CommandOf(program, c, folder), folder,
                     {"QT_SCALE_FACTOR=" + std::to_string(c.scale)});
  if (!run.waitMapped(kTimeoutSeconds)) {
    *error = CommandOf(program, c, folder).front() + ": " + run.error();
    return {};
  }
  std::this_thread::sleep_for(kSettle);
  const auto start = std::chrono::steady_clock::now();
  long long soundBefore = 0, soundAfter = 0;
  const long long before = CpuNanoseconds(run.pid(), &soundBefore),
                  serverBefore = CpuNanoseconds(server.pid());
  std::this_thread::sleep_for(kMeasured);
  const long long after = CpuNanoseconds(run.pid(), &soundAfter),
                  serverAfter = CpuNanoseconds(server.pid());
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!run.alive()) {
    *error = CommandOf(program, c, folder).front() + ": " + run.error();
    return {};
  }
  if (before < 0 || after < 0 || serverBefore < 0 || serverAfter < 0) {
    *error = "no schedstat for the programs";
    return {};
  }
  return {static_cast<double>(after - before) * 1e-9 / wall,
          static_cast<double>(soundAfter - soundBefore) * 1e-9 / wall,
          static_cast<double>(serverAfter - serverBefore) * 1e-9 / wall};
}

void BM_WindowCpu(benchmark::State& state, Case c) {
  // Large enough for the whole window at either scale.
  const PrivateXServer server(c.scale == 2 ? "2560x1600x24" : "1280x1024x24");
  const GameFolderCopy folder;
  if (!server.error().empty() || folder.path().empty()) {
    state.SkipWithError(server.error().empty() ? "could not copy the program folder"
                                               : server.error().c_str());
    return;
  }
  std::array<std::vector<double>, kPrograms> cpu, xServer;
  std::vector<double> gameSound;
  std::vector<double> toWhole, toMinimal;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      std::array<Usage, kPrograms> usage;
      for (size_t i = 0; i < kPrograms; ++i) {
        const auto program = static_cast<Program>((static_cast<size_t>(round) + i) % kPrograms);
        std::string error;
        usage[program] = Measure(server, folder.path(), program, c, &error);
        if (!error.empty()) {
          state.SkipWithError(error.c_str());
          return;
        }
      }
      for (size_t p = 0; p < kPrograms; ++p) {
        cpu[p].push_back(usage[p].program);
        xServer[p].push_back(usage[p].server);
      }
      gameSound.push_back(usage[kGame].sound);
      toWhole.push_back(usage[kGame].program / usage[kWhole].program);
      toMinimal.push_back(usage[kGame].program / usage[kMinimal].program);
    }
    state.SetIterationTime(1);
  }
  state.counters["ratio"] = Median(toWhole);
  state.counters["ratio_minimal"] = Median(toMinimal);
  const char* names[kPrograms] = {"game", "whole", "minimal"};
  for (size_t p = 0; p < kPrograms; ++p) {
    state.counters[std::string(names[p]) + "_cpu_pct"] = 100 * Median(cpu[p]);
    state.counters[std::string("x_") + names[p] + "_pct"] = 100 * Median(xServer[p]);
  }
  state.counters["game_sound_thread_pct"] = 100 * Median(gameSound);
}

BENCHMARK_CAPTURE(BM_WindowCpu, title_screen, Case{0, 1})->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_WindowCpu, play_3_birds, Case{3, 1})->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_WindowCpu, play_9_birds, Case{9, 1})->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_WindowCpu, title_screen_200pct, Case{0, 2})->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_WindowCpu, play_9_birds_200pct, Case{9, 2})->Iterations(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

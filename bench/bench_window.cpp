// SPDX-License-Identifier: GPL-3.0-or-later
// The CPU the game takes in a real window, against a bare Qt window that repaints its whole
// picture at the same 20 ms rate. Both run as programs of their own on an X server this benchmark
// starts (Xvfb), on the xcb platform whatever QT_QPA_PLATFORM says, with the same D-Bus setting.
// The game is brought to its 20 ms tick as a player would: Options, Increase Speed, ten times,
// through the keyboard; the play case then presses Go. Each process's CPU time is read from
// /proc/PID/schedstat over the same stretch of wall time.
//
// Counters: ratio = the game's CPU / the bare window's (median of the paired runs), game_cpu_pct
// and bare_cpu_pct (per cent of one core, medians).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPairedRuns = 3;
constexpr auto kSettle = std::chrono::milliseconds(1500);
constexpr auto kMeasured = std::chrono::seconds(4);
constexpr int kSpeedSteps = 10;  // 50 ms down to 20 ms in steps of 3
constexpr char kGameTitle[] = "The Quelpy Bird Game";
constexpr char kBareTitle[] = "Bare window";

using Environment = std::vector<std::string>;

pid_t Spawn(const std::vector<std::string>& command, const Environment& environment) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  std::vector<char*> argv, envp;
  for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // The children's chatter would bury the table.
  if (std::freopen("/dev/null", "w", stdout) == nullptr ||
      std::freopen("/dev/null", "w", stderr) == nullptr)
    _exit(126);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Runs a command to its end; true when it exited with 0.
bool Run(const std::vector<std::string>& command, const Environment& environment) {
  const pid_t pid = Spawn(command, environment);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Nanoseconds the process has run on a CPU so far.
long long CpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// A private X server for one benchmark case.
class XServer {
 public:
  XServer() {
    for (int n = 90; n < 140; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (access(lock.c_str(), F_OK) == 0 || access(socket.c_str(), F_OK) == 0) continue;
      mDisplay = ":" + std::to_string(n);
      break;
    }
    if (mDisplay.empty()) return;
    mPid =
        Spawn({"/usr/bin/Xvfb", mDisplay, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"}, {});
    for (int i = 0; i < 100; ++i) {
      if (Run({"/usr/bin/xdpyinfo"}, {"DISPLAY=" + mDisplay})) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    mDisplay.clear();
  }
  ~XServer() { Stop(mPid); }
  const std::string& display() const { return mDisplay; }

 private:
  std::string mDisplay;
  pid_t mPid = 0;
};

struct Case {
  bool play;
  int scale;
};

// Waits for the program's window; the xdotool window id, or "".
std::string WaitForWindow(const std::string& display, const std::string& title) {
  for (int i = 0; i < 100; ++i) {
    const std::string command = "DISPLAY=" + display + " xdotool search --onlyvisible --name '^" +
                                title + "$' 2>/dev/null | head -1";
    if (FILE* out = popen(command.c_str(), "r")) {
      char line[64] = {};
      const bool got = std::fgets(line, sizeof line, out) != nullptr;
      pclose(out);
      std::string id(line);
      while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
      if (got && !id.empty()) return id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

bool Keys(const std::string& display, const std::string& window,
          const std::vector<std::string>& keys) {
  std::vector<std::string> command = {"/usr/bin/xdotool", "windowfocus", "--sync", window};
  for (const auto& key : keys) {
    command.insert(command.end(), {"key", "--delay", "60", key, "sleep", "0.15"});
  }
  return Run(command, {"DISPLAY=" + display});
}

// Starts a program, brings it where the case wants it, and measures its CPU share.
double MeasureCpu(const std::string& display, bool game, const Case& c, std::string* error) {
  Environment environment = {"DISPLAY=" + display,
                             "QT_QPA_PLATFORM=xcb",
                             "DBUS_SESSION_BUS_ADDRESS=disabled:",
                             "SDL_AUDIODRIVER=dummy",
                             "QT_SCALE_FACTOR=" + std::to_string(c.scale),
                             "HOME=/tmp"};
  if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);
  const std::vector<std::string> command =
      game ? std::vector<std::string>{QUELPY_GAME_EXE, "--seed", "7"}
           : std::vector<std::string>{QUELPY_BARE_WINDOW};
  const pid_t pid = Spawn(command, environment);
  const std::string window = WaitForWindow(display, game ? kGameTitle : kBareTitle);
  if (window.empty()) {
    *error = game ? "the game's window never showed" : "the bare window never showed";
    Stop(pid);
    return 0;
  }
  if (game) {
    std::vector<std::string> keys;
    for (int i = 0; i < kSpeedSteps; ++i) keys.insert(keys.end(), {"alt+o", "i"});
    if (c.play) keys.insert(keys.end(), {"alt+g", "g"});
    if (!Keys(display, window, keys)) *error = "xdotool could not press the keys";
  }
  std::this_thread::sleep_for(kSettle);
  const auto start = std::chrono::steady_clock::now();
  const long long before = CpuNanoseconds(pid);
  std::this_thread::sleep_for(kMeasured);
  const long long after = CpuNanoseconds(pid);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Stop(pid);
  if (before < 0 || after < 0) *error = "no schedstat for the child";
  return static_cast<double>(after - before) * 1e-9 / wall;
}

void BM_WindowCpu(benchmark::State& state, Case c) {
  XServer server;
  if (server.display().empty()) {
    state.SkipWithError("could not start Xvfb");
    return;
  }
  std::vector<double> ratios, games, bares;
  for (auto _ : state) {
    for (int run = 0; run < kPairedRuns; ++run) {
      std::string error;
      const double bare = MeasureCpu(server.display(), false, c, &error);
      const double game = MeasureCpu(server.display(), true, c, &error);
      if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
      }
      ratios.push_back(game / bare);
      games.push_back(game);
      bares.push_back(bare);
    }
    state.SetIterationTime(1);
  }
  state.counters["ratio"] = Median(ratios);
  state.counters["game_cpu_pct"] = 100 * Median(games);
  state.counters["bare_cpu_pct"] = 100 * Median(bares);
}

BENCHMARK_CAPTURE(BM_WindowCpu, title_screen, Case{false, 1})->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_WindowCpu, seeded_play, Case{true, 1})->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_WindowCpu, title_screen_200pct, Case{false, 2})
    ->Iterations(1)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

// SPDX-License-Identifier: GPL-3.0-or-later
// What a player hears: the time from a mouse press to the shot coming out of a PulseAudio server,
// for the game and for a bare SDL2_mixer program played alike. The benchmark starts its own
// server (a user daemon in a private runtime folder, a null sink and nothing else), its own Xvfb,
// and records the sink's monitor. Presses go in through XTest at known monotonic times; each
// press's onset is the first sample of the recording after it that is not silence, placed on the
// same clock through the recording stream's latency. Only the shot and the empty click are heard
// (the other sounds of the copied program folder are silenced), so every onset answers a press; a
// press that hits a bird (whose explosion is silenced too) hears nothing and is left out.
//
// Counters: ratio = the game's p95 press-to-sound time / 16.7 ms (one 60 Hz frame); game_p50_ms,
// game_p95_ms, bare_p50_ms, bare_p95_ms; heard (presses with an onset) and presses; dropouts
// (the server's underruns of the program's stream while it was measured, also counted apart as
// underruns, and gaps of silence inside a sound's first 60 ms); server_realtime and
// sound_thread_nice (how the server's and the game's sound threads were scheduled).
//
// Flags (before Google Benchmark's): --audible_seconds=S of presses for the game (default 60),
// --audible_bare_seconds=S for the bare program (default the same), --audible_load to run
// stress-ng on every core meanwhile; QUELPY_AUDIBLE_LOOK=STEM saves a screenshot of each program
// as it starts being pressed (STEM-game.png, STEM-bare.png); QUELPY_AUDIBLE_PRESSES=FILE lists
// every press and its delay.
//
// Run as a separate mode, `bench_audible --bare-shot WAV` is the bare program: an Xlib window
// that plays the wave through SDL2_mixer on every button press, opened as the game opens its
// device (the same rate, format, buffer and server queue).

#include <SDL.h>
#include <SDL_mixer.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RealProgram.h"
#include "platform/audio.h"

namespace {

constexpr int kRate = audio::kFrequency;
constexpr double kFrameMs = 1000.0 / 60.0;
double gSeconds = 60;
double gBareSeconds = -1;  // the same as gSeconds
bool gLoad = false;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SleepSeconds(double s) {
  std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            bool ownGroup) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (ownGroup) ::setpgid(0, 0);
  for (const std::string& e : extraEnv) ::putenv(const_cast<char*>(e.c_str()));
  const int devNull = ::open("/dev/null", O_RDWR);
  ::dup2(devNull, 0);
  ::dup2(devNull, 1);
  ::dup2(devNull, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

void Stop(pid_t pid, bool group) {
  if (pid <= 0) return;
  ::kill(group ? -pid : pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    SleepSeconds(0.02);
  }
  ::kill(group ? -pid : pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// The PulseAudio server of the run, in a runtime folder of its own, with one null sink.
class PulseServer {
 public:
  PulseServer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quelpy-pulse-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      mError = "no runtime folder";
      return;
    }
    mFolder = pattern;
    ::chmod(mFolder.c_str(), 0700);
    mSocket = mFolder + "/native";
    mLog = mFolder + "/server.log";
    mPid = Spawn(
        {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
         "--disable-shm=no", "--log-target=file:" + mLog, "--log-level=debug", "-L",
         "module-native-protocol-unix socket=" + mSocket + " auth-anonymous=1", "-L",
         "module-null-sink sink_name=bench rate=22050 channels=2"},
        {"XDG_RUNTIME_DIR=" + mFolder, "HOME=" + mFolder,
         "PULSE_RUNTIME_PATH=" + mFolder + "/pulse", "PULSE_STATE_PATH=" + mFolder + "/state"},
        false);
    const double deadline = Now() + 10;
    while (Now() < deadline && !std::filesystem::exists(mSocket)) SleepSeconds(0.02);
    if (!std::filesystem::exists(mSocket)) mError = "pulseaudio did not start (see " + mLog + ")";
  }
  ~PulseServer() {
    Stop(mPid, false);
    std::error_code ec;
    if (!mFolder.empty()) std::filesystem::remove_all(mFolder, ec);
  }
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  const std::string& error() const { return mError; }
  std::string address() const { return "unix:" + mSocket; }
  const std::string& log() const { return mLog; }
  const std::string& folder() const { return mFolder; }
  pid_t pid() const { return mPid; }

 private:
  pid_t mPid = -1;
  std::string mFolder, mSocket, mLog, mError;
};

// How a process's threads are scheduled: whether one of them has a realtime policy, and the
// lowest nice value among those whose name starts with the prefix (an empty prefix takes all).
struct Scheduling {
  bool realtime = false;
  bool found = false;
  int nice = 0;
};

Scheduling ThreadScheduling(pid_t pid, const std::string& prefix) {
  Scheduling result;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::vector<std::string> fields((std::istream_iterator<std::string>(rest)), {});
    if (fields.size() < 39) continue;
    // Fields from the state on: nice is the 17th, the policy the 39th.
    const int policy = std::atoi(fields[38].c_str());
    if (policy == SCHED_FIFO || policy == SCHED_RR) result.realtime = true;
    if (stat.compare(open + 1, prefix.size(), prefix) != 0) continue;
    const int nice = std::atoi(fields[16].c_str());
    result.nice = result.found ? std::min(result.nice, nice) : nice;
    result.found = true;
  }
  return result;
}

// Lines of the server's log that report an underrun of a playback stream, from a byte offset on.
size_t UnderrunsSince(const std::string& log, std::streamoff from, std::streamoff to) {
  std::ifstream in(log);
  in.seekg(from);
  std::string line;
  size_t count = 0;
  while (in.tellg() >= 0 && in.tellg() < to && std::getline(in, line))
    if (line.find("Underrun on '") != std::string::npos) ++count;
  return count;
}

std::streamoff LogSize(const std::string& log) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(log, ec);
  return ec ? 0 : static_cast<std::streamoff>(size);
}

// Records the null sink's monitor on a thread of its own, keeping every sample and, for every
// piece read, the monotonic time its last frame was played (the read time less the stream's
// latency).
class Recorder {
 public:
  explicit Recorder(const std::string& server) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = 128 * 4;
    int error = 0;
    const double deadline = Now() + 10;
    while (!mStream && Now() < deadline) {
      mStream = pa_simple_new(server.c_str(), "bench_audible", PA_STREAM_RECORD, "bench.monitor",
                              "monitor", &spec, nullptr, &attr, &error);
      if (!mStream) SleepSeconds(0.05);
    }
    if (!mStream) {
      mError = std::string("cannot record the monitor: ") + pa_strerror(error);
      return;
    }
    mThread = std::thread([this] { run(); });
  }
  ~Recorder() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    if (mStream) pa_simple_free(mStream);
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  const std::string& error() const { return mError; }

  // The monotonic time of frame 0 as the recording stood at the given time: the median of the
  // estimates of the pieces read within two seconds of it. The recording's count of frames does
  // not keep exact time with the clock (under full load here it drifted by about a third of a
  // millisecond a second), so one origin for minutes of recording placed presses up to 80 ms off;
  // two seconds of pieces follow that drift and still outvote a late read.
  double originAt(double time) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<double> near;
    const auto from = std::lower_bound(mReadTimes.begin(), mReadTimes.end(), time - 2.0);
    const auto to = std::upper_bound(mReadTimes.begin(), mReadTimes.end(), time + 2.0);
    for (auto it = from; it != to; ++it)
      near.push_back(mOrigins[static_cast<size_t>(it - mReadTimes.begin())]);
    if (near.empty()) near = mOrigins;
    return near.empty() ? 0 : Median(near);
  }
  std::vector<int16_t> samples() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSamples;
  }

 private:
  void run() {
    int16_t piece[256];
    while (!mStop) {
      int error = 0;
      if (pa_simple_read(mStream, piece, sizeof piece, &error) < 0) break;
      const double readAt = Now();
      const pa_usec_t latency = pa_simple_get_latency(mStream, &error);
      std::lock_guard<std::mutex> lock(mMutex);
      mSamples.insert(mSamples.end(), piece, piece + 256);
      const double frames = double(mSamples.size() / 2);
      mOrigins.push_back(readAt - double(latency) / 1e6 - frames / kRate);
      mReadTimes.push_back(readAt);
    }
  }

  pa_simple* mStream = nullptr;
  std::thread mThread;
  std::atomic<bool> mStop{false};
  std::mutex mMutex;
  std::vector<int16_t> mSamples;
  std::vector<double> mOrigins;
  std::vector<double> mReadTimes;  // when each piece was read, in order
  std::string mError;
};

// XTest on the benchmark's X server.
class Presser {
 public:
  explicit Presser(const std::string& display) : mDisplay(XOpenDisplay(display.c_str())) {}
  ~Presser() {
    if (mDisplay) XCloseDisplay(mDisplay);
  }
  Presser(const Presser&) = delete;
  Presser& operator=(const Presser&) = delete;
  bool ok() const { return mDisplay != nullptr; }

  // The largest viewable top-level window: its place on the screen and size.
  bool findWindow(int* x, int* y, int* width, int* height) {
    Window root = DefaultRootWindow(mDisplay), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(mDisplay, root, &root, &parent, &children, &count)) return false;
    long best = 0;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(mDisplay, children[i], &a) || a.map_state != IsViewable) continue;
      if (long(a.width) * a.height <= best) continue;
      best = long(a.width) * a.height;
      Window child = 0;
      XTranslateCoordinates(mDisplay, children[i], root, 0, 0, x, y, &child);
      *width = a.width;
      *height = a.height;
      mWindow = children[i];
    }
    if (children) XFree(children);
    return best > 0;
  }
  // Gives the window found last the keyboard (there is no window manager to do it).
  void focus() {
    XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
    XSync(mDisplay, False);
  }
  void key(KeySym sym, bool withAlt = false) {
    const KeyCode alt = XKeysymToKeycode(mDisplay, XK_Alt_L);
    const KeyCode code = XKeysymToKeycode(mDisplay, sym);
    if (withAlt) XTestFakeKeyEvent(mDisplay, alt, True, 0);
    XTestFakeKeyEvent(mDisplay, code, True, 0);
    XTestFakeKeyEvent(mDisplay, code, False, 0);
    if (withAlt) XTestFakeKeyEvent(mDisplay, alt, False, 0);
    XSync(mDisplay, False);
  }
  void moveTo(int x, int y) {
    XTestFakeMotionEvent(mDisplay, -1, x, y, 0);
    XSync(mDisplay, False);
  }
  // Presses the first button and gives the monotonic time just before the press was sent.
  double press() {
    const double at = Now();
    XTestFakeButtonEvent(mDisplay, 1, True, 0);
    XFlush(mDisplay);
    return at;
  }
  void release() {
    XTestFakeButtonEvent(mDisplay, 1, False, 0);
    XSync(mDisplay, False);
  }

 private:
  Display* mDisplay;
  Window mWindow = 0;
};

// A wave file of the same layout holding only silence.
void Silence(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  in.close();
  if (bytes.size() > 44) std::fill(bytes.begin() + 44, bytes.end(), 0);
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Heard {
  std::vector<double> ms;  // press to onset, per heard press
  size_t presses = 0;
  size_t sounding = 0;   // the recording was not silent at the press
  size_t dropouts = 0;   // underruns and gaps
  size_t underruns = 0;  // of them, the server's
  Scheduling sound;      // the program's sound thread, as it was while pressed
};

// Finds each press's onset in the recording and any gap of silence in the sound's first 60 ms.
// With QUELPY_AUDIBLE_PRESSES=FILE, every press is also written there as a line: the program
// ("game" or "bare"), the press's monotonic time, and its delay in ms or what became of it
// ("sounding", "silent" for a hit, "outside" the recording), "gap" after a delay that counted as
// a dropout.
void FindOnsets(const std::vector<double>& pressTimes, Recorder& recorder, const char* program,
                Heard* heard) {
  const std::vector<int16_t> s = recorder.samples();
  const size_t frames = s.size() / 2;
  auto loud = [&](size_t f) {
    return std::abs(int(s[2 * f])) > 64 || std::abs(int(s[2 * f + 1])) > 64;
  };
  const char* listing = std::getenv("QUELPY_AUDIBLE_PRESSES");
  std::ofstream presses;
  if (listing && *listing) presses.open(listing, std::ios::app);
  for (const double t : pressTimes) {
    ++heard->presses;
    const double at = (t - recorder.originAt(t)) * kRate;
    const auto from = static_cast<size_t>(std::max(at, 0.0));
    const size_t to = std::min(frames, from + kRate / 4);
    std::string fate;
    if (at < 0 || to <= from) {
      fate = "outside";
    } else if (loud(from)) {  // still sounding from before
      ++heard->sounding;
      fate = "sounding";
    } else {
      size_t onset = from;
      while (onset < to && !loud(onset)) ++onset;
      if (onset >= to) {
        fate = "silent";  // a hit: its explosion is silenced
      } else {
        const double ms = (double(onset) - at) * 1000.0 / kRate;
        heard->ms.push_back(ms);
        fate = std::to_string(ms);
        size_t quiet = 0;
        for (size_t f = onset; f < std::min(frames, onset + kRate * 6 / 100); ++f) {
          quiet = (s[2 * f] == 0 && s[2 * f + 1] == 0) ? quiet + 1 : 0;
          if (quiet == kRate / 500) {  // 2 ms of nothing inside a sound
            ++heard->dropouts;
            fate += " gap";
          }
        }
      }
    }
    if (presses.is_open()) presses << program << ' ' << std::to_string(t) << ' ' << fate << '\n';
  }
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5))];
}

// One program played for the given seconds: presses every 0.6 to 0.8 s at random points of the
// field. The game is started afresh every kGameSegmentSeconds, before ten birds can gather and end
// the game (whose window would then take the presses).
constexpr double kGameSegmentSeconds = 20;

bool Play(const PrivateXServer& x, const PulseServer& pulse, const std::vector<std::string>& argv,
          const std::string& folder, bool isGame, double seconds, std::mt19937& random,
          Heard* heard, std::string* error) {
  Recorder recorder(pulse.address());
  if (!recorder.error().empty()) {
    *error = recorder.error();
    return false;
  }
  std::vector<double> pressTimes;
  for (double left = seconds; left > 0; left -= kGameSegmentSeconds) {
    WatchedProgram program(x, argv, folder);
    if (!program.waitMapped(20)) {
      *error = argv[0] + ": " + program.error();
      return false;
    }
    Presser presser(x.display());
    int wx = 0, wy = 0, width = 0, height = 0;
    if (!presser.ok() || !presser.findWindow(&wx, &wy, &width, &height)) {
      *error = "cannot find the program's window";
      return false;
    }
    SleepSeconds(1.0);  // its first frames and its sound stream
    // The play field: the game's 600 x 400 field sits above its status bar, centred; the bare
    // window is the field.
    const int fieldX = wx + (width - 600) / 2, fieldY = wy + (isGame ? height - 28 - 400 : 0);
    if (isGame) {
      presser.focus();
      presser.key(XK_g, true);  // Game → Go!
      presser.key(XK_g);
      SleepSeconds(0.5);
    }
    if (const char* look = std::getenv("QUELPY_AUDIBLE_LOOK")) {
      ::waitpid(Spawn({"import", "-display", x.display(), "-window", "root",
                       std::string(look) + (isGame ? "-game.png" : "-bare.png")},
                      {}, false),
                nullptr, 0);
    }
    heard->sound = ThreadScheduling(program.pid(), "SDLAudio");
    const std::streamoff logFrom = LogSize(pulse.log());
    const double end = Now() + (isGame ? std::min(left, kGameSegmentSeconds) : left);
    while (Now() < end) {
      presser.moveTo(fieldX + 50 + int(random() % 500), fieldY + 50 + int(random() % 300));
      SleepSeconds(0.05);
      pressTimes.push_back(presser.press());
      SleepSeconds(0.03);
      presser.release();
      SleepSeconds(0.6 + double(random() % 200) / 1000.0);
    }
    SleepSeconds(0.3);
    const size_t underruns = UnderrunsSince(pulse.log(), logFrom, LogSize(pulse.log()));
    heard->dropouts += underruns;
    heard->underruns += underruns;
    if (!isGame) break;
  }
  FindOnsets(pressTimes, recorder, isGame ? "game" : "bare", heard);
  return true;
}

void PressToShot(benchmark::State& state) {
  PulseServer pulse;
  if (!pulse.error().empty()) {
    state.SkipWithError(pulse.error().c_str());
    return;
  }
  ::setenv("PULSE_SERVER", pulse.address().c_str(), 1);
  ::setenv("PULSE_RUNTIME_PATH", (pulse.folder() + "/pulse").c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  PrivateXServer x;
  GameFolderCopy folder;
  if (!x.error().empty() || folder.path().empty()) {
    state.SkipWithError(x.error().empty() ? "cannot copy the program folder" : x.error().c_str());
    return;
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() + "/Sounds")) {
    const std::string name = entry.path().filename().string();
    if (name != "GUN_Fire.wav" && name != "GUN_Empty.wav") Silence(entry.path().string());
  }
  pid_t load = -1;
  if (gLoad)
    load = Spawn({"stress-ng", "--cpu", "0", "--timeout",
                  std::to_string(int(2 * gSeconds + 2 * std::max(gBareSeconds, 0.0) + 120))},
                 {}, true);
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string bareProgram = n > 0 ? std::string(self, size_t(n)) : "bench_audible";
  Heard game, bare;
  std::string error;
  for (auto _ : state) {
    // Alternating halves, so both see the same machine.
    const double bareSeconds = gBareSeconds < 0 ? gSeconds : gBareSeconds;
    std::mt19937 random(12345);
    bool ok = true;
    for (int round = 0; round < 2 && ok; ++round) {
      ok = Play(x, pulse, {folder.program()}, folder.path(), true, gSeconds / 2, random, &game,
                &error) &&
           Play(x, pulse, {bareProgram, "--bare-shot", folder.path() + "/Sounds/GUN_Fire.wav"},
                folder.path(), false, bareSeconds / 2, random, &bare, &error);
    }
    if (!ok) {
      Stop(load, true);
      state.SkipWithError(error.c_str());
      return;
    }
  }
  Stop(load, true);
  if (game.ms.size() < 10 || bare.ms.size() < 3) {
    const std::string why = "too few presses were heard (did the clicks miss the field?): game " +
                            std::to_string(game.ms.size()) + " of " + std::to_string(game.presses) +
                            ", bare " + std::to_string(bare.ms.size()) + " of " +
                            std::to_string(bare.presses);
    state.SkipWithError(why.c_str());
    return;
  }
  state.counters["ratio"] = Percentile(game.ms, 0.95) / kFrameMs;
  state.counters["game_p50_ms"] = Percentile(game.ms, 0.5);
  state.counters["game_p95_ms"] = Percentile(game.ms, 0.95);
  state.counters["game_max_ms"] = Percentile(game.ms, 1.0);
  state.counters["bare_p50_ms"] = Percentile(bare.ms, 0.5);
  state.counters["bare_p95_ms"] = Percentile(bare.ms, 0.95);
  state.counters["game_vs_bare"] = Percentile(game.ms, 0.95) / Percentile(bare.ms, 0.95);
  state.counters["heard"] = double(game.ms.size());
  state.counters["presses"] = double(game.presses);
  state.counters["sounding_at_press"] = double(game.sounding);
  state.counters["dropouts"] = double(game.dropouts);
  state.counters["bare_dropouts"] = double(bare.dropouts);
  state.counters["underruns"] = double(game.underruns);
  // What the run's scheduling was: a desktop's sound server has realtime threads (through
  // rtkit), and SDL asks for the highest priority for its sound thread (nice -20 as root, rtkit's
  // floor of -15 on a desktop, 0 where neither is allowed).
  state.counters["server_realtime"] = ThreadScheduling(pulse.pid(), "").realtime ? 1 : 0;
  state.counters["sound_thread_nice"] = game.sound.found ? game.sound.nice : 99;
}

// The bare program: one window, one sound, SDL2_mixer opened as the game opens it.
int BareShot(const char* wave) {
  ::setenv("PULSE_LATENCY_MSEC", std::to_string(audio::kPulseLatencyMsec).c_str(), 0);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_AUDIO) != 0 ||
      Mix_OpenAudioDevice(audio::kFrequency, AUDIO_S16SYS, audio::kChannels, audio::kBufferFrames,
                          nullptr, 0) != 0)
    return 1;
  Mix_Chunk* shot = Mix_LoadWAV(wave);
  Display* display = XOpenDisplay(nullptr);
  if (!shot || !display) return 1;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 600, 400, 0,
                                            0, WhitePixel(display, DefaultScreen(display)));
  XSelectInput(display, window, ButtonPressMask | ExposureMask);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ButtonPress) Mix_PlayChannel(0, shot, 0);
  }
}

}  // namespace

BENCHMARK(PressToShot)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--bare-shot") return BareShot(argv[2]);
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--audible_seconds=", 0) == 0) {
      gSeconds = std::atof(a.c_str() + 18);
    } else if (a.rfind("--audible_bare_seconds=", 0) == 0) {
      gBareSeconds = std::atof(a.c_str() + 23);
    } else if (a == "--audible_load") {
      gLoad = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = int(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program run as a player starts it: exec'd in a process of its own on an X server that the
// benchmark starts for itself (Xvfb), on Qt's xcb platform, watched from outside through the X
// server: when its window is mapped, when given pixels first show in it, and how much memory it
// has held at most.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A private Xvfb, ended with the object; its screen is given as Xvfb's -screen takes it.
class PrivateXServer {
 public:
  explicit PrivateXServer(const std::string& screen = "1024x768x24");
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // Empty while the server runs; else why it does not (it did not start, or it died since).
  std::string error() const;
  const std::string& display() const { return mDisplay; }
  pid_t pid() const { return mPid; }

 private:
  pid_t mPid = -1;
  std::string mDisplay;
  std::string mError;
};

// Pixels that must all show at once, each at its place relative to an origin anywhere in the
// window; 0xRRGGBB colours.
struct PixelPattern {
  struct Pixel {
    int x;
    int y;
    uint32_t rgb;
  };
  std::vector<Pixel> pixels;
};

// Every pixel of the title where its mask is black, at its place on the play field: the frame
// shows exactly these there whatever flies under it. Empty when a picture cannot be read.
PixelPattern TitleFramePattern(const std::string& programFolder);

// The environment every watched program gets: the server's display, the xcb platform, the same
// D-Bus setting (no session bus, so nothing is started to find one) and SDL's sound driver (the
// caller's, else the dummy one, as this machine may have no sound card).
std::vector<std::string> WatchedEnvironment(const PrivateXServer& server);

class XWatch;

// One run of a program. The clock starts just before the fork that execs it; the process is
// killed when the object ends.
class WatchedProgram {
 public:
  WatchedProgram(const PrivateXServer& server, const std::vector<std::string>& argv,
                 const std::string& workingFolder,
                 const std::vector<std::string>& extraEnvironment = {});
  ~WatchedProgram();
  WatchedProgram(const WatchedProgram&) = delete;
  WatchedProgram& operator=(const WatchedProgram&) = delete;

  // Waits for the program's first top-level window to be mapped; false on timeout or exit.
  bool waitMapped(double timeoutSeconds);
  // After waitMapped: waits until the pattern shows in that window.
  bool waitPattern(const PixelPattern& pattern, double timeoutSeconds);
  // Milliseconds from the start to the mapping and to the pattern (valid once waited for).
  double mappedMs() const { return mMappedMs; }
  double shownMs() const { return mShownMs; }
  // VmHWM of /proc/PID/status in KiB while the process lives; -1 when it cannot be read.
  long peakResidentKiB() const;
  const std::string& error() const { return mError; }
  pid_t pid() const { return mPid; }
  // False once the program has ended (error() then says how).
  bool alive();

 private:
  double elapsedMs() const;

  std::unique_ptr<XWatch> mWatch;
  pid_t mPid = -1;
  std::chrono::steady_clock::time_point mStart;
  double mMappedMs = 0;
  double mShownMs = 0;
  std::string mError;
};

// A copy of the game's program folder (the program, Graphics/, Sounds/) in a temporary folder,
// holding a valid scores.dat, so that the game reads its table as every start after the first
// does and writes nothing beside the built game. Removed with the object.
class GameFolderCopy {
 public:
  GameFolderCopy();
  ~GameFolderCopy();
  GameFolderCopy(const GameFolderCopy&) = delete;
  GameFolderCopy& operator=(const GameFolderCopy&) = delete;

  const std::string& path() const { return mPath; }  // empty when the copy failed
  std::string program() const;

 private:
  std::string mPath;
};

// What the game and the bare window need to start as a player starts them: a private X server, a
// copy of the program folder, and the pixels that tell each one's first frame.
struct StartingPoint {
  StartingPoint();
  // Empty when both programs can be started; otherwise why they cannot.
  std::string error() const;

  PrivateXServer server;
  GameFolderCopy folder;
  PixelPattern title;  // the game's title frame
  PixelPattern bare;   // the bare window's picture
};

double Median(std::vector<double> values);

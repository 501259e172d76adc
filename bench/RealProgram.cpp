// SPDX-License-Identifier: GPL-3.0-or-later
#include "RealProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "BarePicture.h"
#include "platform/gdiBitmapFile.h"
#include "platform/gdiSurfaces.h"
#include "scores/ScoresCodec.h"

// Starts a program on a private X server and measures how long it takes to map its window and to
// show a known picture there. The server must be up first. WatchedProgram then connects its
// XWatch, forks the program and takes the start time; waitMapped chooses the window, and
// waitPattern looks into that window, so they are called in this order. Failures are kept as error
// strings, and a wait returns false at once when one is already set. The destructors end the
// processes and delete the copied program folder.
extern char** environ;

namespace {

constexpr double kServerStartSeconds = 10;
// Added to the position of each title pixel. The search tries only offsets of zero or more, so the
// title is found here or further right or down, but not further left or up.
constexpr int kTitleX = 76;
constexpr int kTitleY = 13;

std::chrono::steady_clock::time_point Deadline(double seconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(seconds));
}

// The pointers lead into the given strings, which must outlive the result and stay unchanged. The
// closing nullptr marks the end of the list for execve.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The DAMAGE extension, spoken through xcb's generic request call (its own client library is not
// among the packages the build relies on).
xcb_extension_t gDamageExtension = {"DAMAGE", 0};
constexpr uint8_t kDamageQueryVersion = 0;
constexpr uint8_t kDamageCreate = 1;
constexpr uint8_t kDamageSubtract = 3;
// At this level the server reports once when the damage stops being empty, then stays silent until
// the damage is subtracted. Hence acknowledge has to run before each new look.
constexpr uint8_t kDamageReportNonEmpty = 3;

// The request structs are sent as they lie in memory, so field order and sizes are the wire
// format. xcb fills in major, minor and length itself.
struct DamageQueryVersionRequest {
  uint8_t major = 0;
  uint8_t minor = 0;
  uint16_t length = 0;
  uint32_t clientMajor = 1;
  uint32_t clientMinor = 1;
};
struct DamageCreateRequest {
  uint8_t major = 0;
  uint8_t minor = 0;
  uint16_t length = 0;
  uint32_t damage = 0;
  uint32_t drawable = 0;
  uint8_t level = kDamageReportNonEmpty;
  // Brings the request to 16 bytes, as X requests are counted in units of four bytes.
  uint8_t pad[3] = {0, 0, 0};
};
struct DamageSubtractRequest {
  uint8_t major = 0;
  uint8_t minor = 0;
  uint16_t length = 0;
  uint32_t damage = 0;
  uint32_t repair = 0;  // None: the whole damage
  uint32_t parts = 0;
};

template <typename Request>
unsigned SendDamageRequest(xcb_connection_t* c, uint8_t opcode, Request& request, bool hasReply) {
  const xcb_protocol_request_t info = {1, &gDamageExtension, opcode,
                                       static_cast<uint8_t>(!hasReply)};
  // xcb may use the two entries in front of the vector it is given, so the request sits in the
  // third and parts + 2 is passed.
  iovec parts[3];
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof(request);
  // With a reply expected, an error comes back from xcb_wait_for_reply. Otherwise it arrives among
  // the events with type 0, which neither isMapOfTopLevel nor isDamage accepts.
  return xcb_send_request(c, hasReply ? XCB_REQUEST_CHECKED : 0, parts + 2, &info);
}

}  // namespace

// The benchmark's own client of the server: notices top-level windows being mapped and drawing
// into the window it watches.
class XWatch {
 public:
  explicit XWatch(const std::string& display) {
    mConnection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns a connection object even when it fails, so the destructor has one to
    // release in that case too.
    if (xcb_connection_has_error(mConnection)) {
      mError = "cannot connect to " + display;
      return;
    }
    mRoot = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data->root;
    // Selected on the root window, this reports the mapping of its direct children, which are the
    // top-level windows.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(mConnection, mRoot, XCB_CW_EVENT_MASK, &mask);
    const xcb_query_extension_reply_t* damage =
        xcb_get_extension_data(mConnection, &gDamageExtension);
    if (!damage || !damage->present) {
      mError = "the X server has no DAMAGE extension";
      return;
    }
    mDamageEvent = damage->first_event;
    DamageQueryVersionRequest version;
    const unsigned sequence = SendDamageRequest(mConnection, kDamageQueryVersion, version, true);
    xcb_generic_error_t* error = nullptr;
    // Only the absence of an error matters here. The server handles requests in order, so its
    // answer also means that the event mask set above is in force before any program is started.
    std::free(xcb_wait_for_reply(mConnection, sequence, &error));
    if (error) {
      std::free(error);
      mError = "DAMAGE refused its version query";
      return;
    }
    xcb_flush(mConnection);
  }
  ~XWatch() {
    if (mConnection) xcb_disconnect(mConnection);
  }
  const std::string& error() const { return mError; }
  xcb_window_t window() const { return mWindow; }

  // Next event within the time left, or nullptr. The caller frees it.
  xcb_generic_event_t* next(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      // The queue is asked before the socket, because xcb may already have read events into its
      // own memory, where poll cannot see them.
      if (xcb_generic_event_t* event = xcb_poll_for_event(mConnection)) return event;
      if (xcb_connection_has_error(mConnection)) return nullptr;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The time left is cut to whole milliseconds, so 0.6 ms counts as none. A nullptr may thus
      // come just before the deadline, or from a broken connection, and callers check the clock
      // themselves.
      if (left.count() <= 0) return nullptr;
      pollfd fd{xcb_get_file_descriptor(mConnection), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
  }

  bool isMapOfTopLevel(const xcb_generic_event_t* event) const {
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY) return false;
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    // Override-redirect windows are menus, tooltips and the like, not the program's main window.
    return map->event == mRoot && !map->override_redirect;
  }
  bool isDamage(const xcb_generic_event_t* event) const {
    // Extensions get their event numbers from the server at run time, so this compares with the
    // one asked for in the constructor.
    return (event->response_type & 0x7F) == mDamageEvent;
  }

  // Must run before acknowledge and shows, which use the damage id and the window set here.
  void watch(xcb_window_t window) {
    mWindow = window;
    mDamage = xcb_generate_id(mConnection);
    DamageCreateRequest create;
    create.damage = mDamage;
    create.drawable = window;
    SendDamageRequest(mConnection, kDamageCreate, create, false);
    xcb_flush(mConnection);
  }

  // Clears the damage seen so far, so that the next drawing is reported again.
  void acknowledge() {
    DamageSubtractRequest subtract;
    subtract.damage = mDamage;
    SendDamageRequest(mConnection, kDamageSubtract, subtract, false);
    xcb_flush(mConnection);
  }

  // Whether the pattern shows anywhere in the watched window now.
  bool shows(const PixelPattern& pattern) {
    // Asked afresh on each look, since the window may have changed size since the last one.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, mWindow), nullptr);
    if (!geometry) return false;
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        mConnection,
        xcb_get_image(mConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, mWindow, 0, 0,
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
        nullptr);
    if (!image) return false;
    bool found = false;
    // A 24-bit screen gives 32 bits per pixel, 0x00RRGGBB.
    if (xcb_get_image_data_length(image) == width * height * 4)
      found = findPattern(reinterpret_cast<const uint32_t*>(xcb_get_image_data(image)), width,
                          height, pattern);
    // The pixel data lies inside the reply, so it is freed only after the search.
    std::free(image);
    return found;
  }

 private:
  static bool findPattern(const uint32_t* pixels, int width, int height,
                          const PixelPattern& pattern) {
    // Without this, all_of would be true for an empty pattern and any window would match.
    if (pattern.pixels.empty()) return false;
    int right = 0, bottom = 0;
    // The largest coordinates limit the offsets, so that no lookup leaves the image. The bare
    // picture reaches x = 595 and y = 399, so a 600 x 400 window leaves offsets 0 to 4 across and
    // only 0 down.
    for (const auto& p : pattern.pixels) {
      right = std::max(right, p.x);
      bottom = std::max(bottom, p.y);
    }
    const PixelPattern::Pixel& anchor = pattern.pixels.front();
    for (int oy = 0; oy + bottom < height; ++oy)
      for (int ox = 0; ox + right < width; ++ox) {
        // One comparison rules out most offsets when the first pixel's colour is rare, which is
        // why the patterns put a distinctive pixel first. The mask drops the unused top byte.
        if ((pixels[(oy + anchor.y) * width + ox + anchor.x] & 0xFFFFFF) != anchor.rgb) continue;
        const bool all = std::all_of(pattern.pixels.begin(), pattern.pixels.end(), [&](auto& p) {
          return (pixels[(oy + p.y) * width + ox + p.x] & 0xFFFFFF) == p.rgb;
        });
        if (all) return true;
      }
    return false;
  }

  xcb_connection_t* mConnection = nullptr;
  xcb_window_t mRoot = 0;
  xcb_window_t mWindow = 0;
  uint32_t mDamage = 0;
  uint8_t mDamageEvent = 0;
  std::string mError;
};

PrivateXServer::PrivateXServer(const std::string& screen) {
  int ready[2];
  // Close-on-exec keeps these two descriptors out of the programs started later.
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    mError = "pipe failed";
    return;
  }
  mPid = ::fork();
  if (mPid == 0) {
    // Xvfb writes the display number it chose to this descriptor once it accepts clients.
    ::dup2(ready[1], 3);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  std::string number;
  pollfd fd{ready[0], POLLIN, 0};
  const auto deadline = Deadline(kServerStartSeconds);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // Waits in slices of 100 ms, so that the deadline is checked even when nothing arrives.
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
    // Zero is end of file: the child is gone without naming a display. This shows only because the
    // parent has closed its own copy of the write end.
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  ::close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    mError = "Xvfb did not start (is the xvfb package installed?)";
    return;
  }
  // "99" and a newline become ":99".
  mDisplay = ":" + number.substr(0, number.find('\n'));
}

// Start-up errors come first; after that each call asks whether the server still runs, so it can
// be repeated between measurements. Empty means no error.
std::string PrivateXServer::error() const {
  if (!mError.empty() || mPid <= 0) return mError.empty() ? "Xvfb did not start" : mError;
  // Looked at without reaping it, so that the destructor still waits for it.
  siginfo_t info{};
  // With WNOHANG the call also succeeds while the server is running, and then si_pid stays 0. Only
  // a matching pid means that it has ended.
  if (::waitid(P_PID, static_cast<id_t>(mPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      info.si_pid == mPid)
    return "the X server " + mDisplay + " (Xvfb pid " + std::to_string(mPid) + ") died";
  return {};
}

PrivateXServer::~PrivateXServer() {
  // A pid of -1 from a failed fork must not reach kill, where it would mean every process the user
  // may signal.
  if (mPid <= 0) return;
  ::kill(mPid, SIGTERM);
  ::waitpid(mPid, nullptr, 0);
}

std::vector<std::string> WatchedEnvironment(const PrivateXServer& server) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // These are dropped first, so that the values added below are the only ones of their name.
    // WAYLAND_DISPLAY is not added again, which keeps the program off the user's own desktop.
    if (name == "DISPLAY" || name == "QT_QPA_PLATFORM" || name == "DBUS_SESSION_BUS_ADDRESS" ||
        name == "WAYLAND_DISPLAY" || name == "SDL_AUDIODRIVER")
      continue;
    env.push_back(entry);
  }
  env.push_back("DISPLAY=" + server.display());
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  // A driver chosen by the caller is kept; an unset or empty one becomes the dummy, which needs no
  // sound device.
  env.push_back(std::string("SDL_AUDIODRIVER=") + (driver && *driver ? driver : "dummy"));
  return env;
}

PixelPattern TitleFramePattern(const std::string& programFolder) {
  PixelPattern pattern;
  const gdi::HDC title = gdi::CreateCompatibleDC(0);
  const gdi::HDC mask = gdi::CreateCompatibleDC(0);
  gdi::SelectObject(title, gdi::LoadImage(programFolder + "/Graphics/title.bmp"));
  gdi::SelectObject(mask, gdi::LoadImage(programFolder + "/Graphics/titlemask.bmp"));
  const gdi::Surface* t = gdi::SurfaceOf(title);
  const gdi::Surface* m = gdi::SurfaceOf(mask);
  // If either surface is null the pattern stays empty, and an empty pattern is never found.
  if (t && m) {
    // Only the area that both bitmaps cover is used. A pixel belongs to the pattern where the mask
    // is black; the rest would show whatever lies behind the title.
    const int width = std::min(t->width, m->width), height = std::min(t->height, m->height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if ((m->pixels[static_cast<size_t>(y * m->width + x)] & 0xFFFFFF) == 0)
          pattern.pixels.push_back({kTitleX + x, kTitleY + y,
                                    t->pixels[static_cast<size_t>(y * t->width + x)] & 0xFFFFFF});
    // The colour the title uses least goes first, so that most places fail at their first pixel.
    std::map<uint32_t, int> uses;
    for (const auto& p : pattern.pixels) ++uses[p.rgb];
    auto rare = std::min_element(pattern.pixels.begin(), pattern.pixels.end(),
                                 [&](auto& a, auto& b) { return uses[a.rgb] < uses[b.rgb]; });
    // With no pixels min_element returns the end, which must not be swapped.
    if (rare != pattern.pixels.end()) std::iter_swap(pattern.pixels.begin(), rare);
  }
  gdi::DeleteDC(title);
  gdi::DeleteDC(mask);
  return pattern;
}

// The watch connects before the fork, so the program cannot map a window before anyone is
// listening.
WatchedProgram::WatchedProgram(const PrivateXServer& server, const std::vector<std::string>& argv,
                               const std::string& workingFolder,
                               const std::vector<std::string>& extraEnvironment)
    : mWatch(std::make_unique<XWatch>(server.display())) {
  if (!mWatch->error().empty()) {
    mError = mWatch->error();
    return;
  }
  std::vector<std::string> args = argv;
  std::vector<std::string> env = WatchedEnvironment(server);
  env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
  // Built before the fork, so that the child allocates nothing between fork and execve.
  std::vector<char*> cArgs = CStrings(args);
  std::vector<char*> cEnv = CStrings(env);
  // Taken before the fork, so the times include creating the process and loading the program.
  mStart = std::chrono::steady_clock::now();
  mPid = ::fork();
  if (mPid == 0) {
    // The folder changes before execve, so a relative program path is resolved against
    // workingFolder. Status 126 means that this step failed, 127 that execve did.
    if (::chdir(workingFolder.c_str()) != 0) ::_exit(126);
    // Its output would bury the table; a failure shows in its exit status.
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    ::execve(cArgs[0], cArgs.data(), cEnv.data());
    ::_exit(127);
  }
  if (mPid < 0) mError = "fork failed";
}

WatchedProgram::~WatchedProgram() {
  if (mPid > 0) {
    ::kill(mPid, SIGKILL);
    ::waitpid(mPid, nullptr, 0);
  }
}

double WatchedProgram::elapsedMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart)
      .count();
}

// Reaps the program once it has ended and records how. Setting mPid to -1 then keeps the
// destructor from signalling a pid that may belong to another process by now.
bool WatchedProgram::alive() {
  if (mPid <= 0) return false;
  int status = 0;
  if (::waitpid(mPid, &status, WNOHANG) != mPid) return true;
  mPid = -1;
  mError = WIFEXITED(status) ? "the program exited with " + std::to_string(WEXITSTATUS(status))
                             : "the program died of signal " + std::to_string(WTERMSIG(status));
  return false;
}

bool WatchedProgram::waitMapped(double timeoutSeconds) {
  if (!mError.empty()) return false;
  const auto deadline = Deadline(timeoutSeconds);
  while (alive()) {
    xcb_generic_event_t* event = mWatch->next(deadline);
    if (!event) {
      // Coming back early is no failure: the loop checks again that the program is alive and waits
      // on.
      if (std::chrono::steady_clock::now() >= deadline) break;
      continue;
    }
    // Read as soon as the event arrives, so that setting up the watch does not count towards the
    // mapping time.
    const double at = elapsedMs();
    const bool mapped = mWatch->isMapOfTopLevel(event);
    if (mapped) mWatch->watch(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
    std::free(event);
    if (mapped) {
      mMappedMs = at;
      return true;
    }
  }
  // If the program ended, alive has already stored the more exact reason.
  if (mError.empty()) mError = "no window was mapped in time";
  return false;
}

bool WatchedProgram::waitPattern(const PixelPattern& pattern, double timeoutSeconds) {
  if (!mError.empty()) return false;
  const auto deadline = Deadline(timeoutSeconds);
  // Anything drawn before the watch began is looked at first.
  double at = elapsedMs();
  bool check = true;
  while (alive()) {
    if (check) {
      // Cleared before the window is read, so that drawing during the read raises a new event. The
      // other way round, that drawing could be cleared unseen.
      mWatch->acknowledge();
      if (mWatch->shows(pattern)) {
        // This is when the drawing was reported, not when the comparison finished, so fetching and
        // searching the image is left out of the result.
        mShownMs = at;
        return true;
      }
    }
    xcb_generic_event_t* event = mWatch->next(deadline);
    if (!event) {
      if (std::chrono::steady_clock::now() >= deadline) break;
      // Nothing new was drawn, so the costly image fetch is skipped until the next damage event.
      check = false;
      continue;
    }
    at = elapsedMs();
    check = mWatch->isDamage(event);
    std::free(event);
  }
  if (mError.empty()) mError = "the expected picture did not show in time";
  return false;
}

// Works only while the program has not been reaped; afterwards, or if the line is missing, the
// result is -1. VmHWM is the highest resident size so far, so a later call covers more of the run.
long WatchedProgram::peakResidentKiB() const {
  if (mPid <= 0) return -1;
  std::ifstream status("/proc/" + std::to_string(mPid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

GameFolderCopy::GameFolderCopy() {
  namespace fs = std::filesystem;
  // mkdtemp replaces the six X characters in this string, which then holds the path of the new
  // folder.
  std::string pattern = (fs::temp_directory_path() / "quelpy-real-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return;
  std::error_code ec;
  const fs::path built = fs::path(QUELPY_GAME_EXE).parent_path();
  for (const char* sub : {"Graphics", "Sounds"})
    fs::copy(built / sub, fs::path(pattern) / sub, fs::copy_options::recursive, ec);
  if (!ec)
    fs::copy_file(QUELPY_GAME_EXE, fs::path(pattern) / fs::path(QUELPY_GAME_EXE).filename(), ec);
  ScoreTable table;
  // Gives every copy the same score file to start from: 100 in slot 0, 99 in slot 1 and so on.
  for (size_t slot = 0; slot < kShownSlots; ++slot) table[slot] = {"No One", 100 - int(slot)};
  std::ofstream(fs::path(pattern) / "scores.dat", std::ios::binary)
      << SerializeScores(table, ChecksumOf(table));
  mPath = pattern;
  // A partly made copy is removed, and the empty path tells StartingPoint that copying failed.
  if (ec) {
    fs::remove_all(mPath, ec);
    mPath.clear();
  }
}

GameFolderCopy::~GameFolderCopy() {
  std::error_code ec;
  if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
}

// Names the executable inside the copy, so that the built program's own folder is left alone.
std::string GameFolderCopy::program() const {
  return (std::filesystem::path(mPath) / std::filesystem::path(QUELPY_GAME_EXE).filename())
      .string();
}

StartingPoint::StartingPoint() {
  // The title's bitmaps are read from the copied folder, so the patterns are made only once the
  // server and the copy are there.
  if (!error().empty()) return;
  title = TitleFramePattern(folder.path());
  bare = BarePicturePattern();
}

std::string StartingPoint::error() const {
  if (!server.error().empty()) return server.error();
  return folder.path().empty() ? "could not copy the program folder" : "";
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // 10, 1, 3, 2 sorts to 1, 2, 3, 10 and gives (2 + 3) / 2 = 2.5. The check for zero comes first,
  // because n / 2 - 1 would wrap round.
  return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

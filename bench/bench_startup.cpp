// Start-up of the whole game against a bare Qt window, each in a process of its own: the time from
// fork() to the first title frame on the play field, and the most resident memory on the way.
// The reference is a QMainWindow with a menu bar, a toolbar and a status bar, up to its first
// paint. This parent never makes a QApplication, so every child starts from the same state; the
// game is not changed for the measurement: the child runs start-up as main() does and watches the
// play field's paint events from outside.
//
// Counters: ratio = game start-up time / bare window's, mem_ratio = game's peak RSS / bare
// window's, and the figures themselves (startup_ms, bare_ms, rss_mb, bare_rss_mb), medians over
// the iterations, the two children alternating so that both see the same machine.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/modGame.h"
#include "platform/PictureBox.h"
#include "platform/toolkit.h"
#include "sound/DSound.h"
#include "ui/Forms.h"
#include "ui/frmBirds_Main.h"

namespace {

// A child that has not shown its frame by then is stuck (a message box waiting, say).
constexpr unsigned kChildTimeoutSeconds = 20;

// Exit codes of a child that failed, for the parent's message.
constexpr int kExitMessageBox = 3;
constexpr int kExitNoSound = 4;
constexpr int kExitLoopEnded = 5;

// Ends the child once the paint event that showed the frame and the flush that follows it are
// done: the exit waits for the event loop to come round again.
void ExitWhenPainted() {
  QTimer::singleShot(0, [] {
    std::fflush(nullptr);
    _exit(0);
  });
}

// Watches the play field: the first paint after a tick prepared the title screen is the first
// title frame.
class TitleFrameWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !mSeen && modGame::tickCount > 0 &&
        modGame::gameState == modGame::kStopped && modGame::titleReady) {
      mSeen = true;
      ExitWhenPainted();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool mSeen = false;
};

class FirstPaintWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !mSeen) {
      mSeen = true;
      ExitWhenPainted();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool mSeen = false;
};

// The offscreen platform's warnings, once per child, would bury the table; errors still show.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

void PrepareChildEnvironment() {
  alarm(kChildTimeoutSeconds);
  qInstallMessageHandler(QuietMessages);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

char gProgramName[] = "quelpy-bird-game";
char* gArgv[] = {gProgramName, nullptr};

// The game's own start-up, step by step as main() runs it.
[[noreturn]] void RunGameChild(const std::string& programFolder) {
  PrepareChildEnvironment();
  toolkit::SetProgramFolder(programFolder);
  // Any message box would wait for a player: the measurement has failed.
  toolkit::SetMsgBoxHook([](const QString& text, int, const QString&) {
    std::fprintf(stderr, "message box during start-up: %s\n", qPrintable(text));
    _exit(kExitMessageBox);
  });
  int argc = 1;
  QApplication app(argc, gArgv);
  QApplication::setApplicationName(QStringLiteral("quelpy-bird-game"));
  frmBirds_Main window;
  if (!window.Form_Load()) _exit(kExitNoSound);
  TitleFrameWatch watch;
  window.picScreen->installEventFilter(&watch);
  window.show();
  ReportFailedSounds();
  window.tmrGame.start();
  app.exec();
  _exit(kExitLoopEnded);
}

// A main window of the same kind with nothing of the game in it.
[[noreturn]] void RunBareChild() {
  PrepareChildEnvironment();
  int argc = 1;
  QApplication app(argc, gArgv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&Game"));
  menu->addAction(QStringLiteral("&Go"));
  menu->addAction(QStringLiteral("E&xit"));
  QToolBar* toolbar = window.addToolBar(QStringLiteral("Toolbar"));
  toolbar->addAction(QStringLiteral("Go"));
  toolbar->addAction(QStringLiteral("Pause"));
  window.statusBar()->showMessage(QStringLiteral("Score: 0"));
  window.setCentralWidget(new QLabel(QStringLiteral("Field")));
  window.resize(610, 520);
  FirstPaintWatch watch;
  window.installEventFilter(&watch);
  window.show();
  app.exec();
  _exit(kExitLoopEnded);
}

struct ChildRun {
  double seconds = 0;
  double rssMb = 0;
  std::string error;  // empty when the child reached its frame
};

ChildRun ForkAndWait(bool game, const std::string& programFolder) {
  ChildRun run;
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    run.error = "fork failed";
    return run;
  }
  if (pid == 0) {
    if (game) RunGameChild(programFolder);
    RunBareChild();
  }
  int status = 0;
  rusage usage{};
  const pid_t waited = wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.rssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  const char* who = game ? "game" : "bare window";
  if (waited != pid)
    run.error = std::string(who) + ": wait4 failed";
  else if (WIFSIGNALED(status))
    run.error = std::string(who) + " killed by signal " + std::to_string(WTERMSIG(status)) +
                (WTERMSIG(status) == SIGALRM ? " (no frame in time)" : "");
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    run.error = std::string(who) + " exited with " + std::to_string(WEXITSTATUS(status));
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// A copy of the built program folder, so that the scores.dat of start-up is made in a temporary
// place and not beside the built game.
class ProgramFolderCopy {
 public:
  ProgramFolderCopy() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_startup-XXXXXX");
    if (!mkdtemp(pattern.data())) return;
    mPath = pattern;
    std::error_code ec;
    for (const char* sub : {"Graphics", "Sounds"})
      std::filesystem::copy(std::filesystem::path(QUELPY_GAME_DIR) / sub,
                            std::filesystem::path(mPath) / sub,
                            std::filesystem::copy_options::recursive, ec);
    if (ec) mPath.clear();
  }
  ~ProgramFolderCopy() {
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
  }
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

void BM_StartupToTitleFrame(benchmark::State& state) {
  ProgramFolderCopy folder;
  if (folder.path().empty()) {
    state.SkipWithError("could not copy the program folder");
    return;
  }
  // The first game run makes scores.dat; the measured ones read it, as every later start does.
  if (const ChildRun warm = ForkAndWait(true, folder.path()); !warm.error.empty()) {
    state.SkipWithError(warm.error.c_str());
    return;
  }
  std::vector<double> gameSeconds, bareSeconds, gameRss, bareRss;
  for (auto _ : state) {
    const ChildRun bare = ForkAndWait(false, folder.path());
    const ChildRun game = ForkAndWait(true, folder.path());
    for (const ChildRun* run : {&bare, &game}) {
      if (!run->error.empty()) {
        state.SkipWithError(run->error.c_str());
        return;
      }
    }
    state.SetIterationTime(game.seconds);
    gameSeconds.push_back(game.seconds);
    bareSeconds.push_back(bare.seconds);
    gameRss.push_back(game.rssMb);
    bareRss.push_back(bare.rssMb);
  }
  const double startup = Median(gameSeconds), barely = Median(bareSeconds);
  const double rss = Median(gameRss), bareRssMb = Median(bareRss);
  state.counters["ratio"] = startup / barely;
  state.counters["mem_ratio"] = rss / bareRssMb;
  state.counters["startup_ms"] = startup * 1000;
  state.counters["bare_ms"] = barely * 1000;
  state.counters["rss_mb"] = rss;
  state.counters["bare_rss_mb"] = bareRssMb;
}
BENCHMARK(BM_StartupToTitleFrame)->Iterations(25)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// SPDX-License-Identifier: GPL-3.0-or-later
// The game played for a long time at its fastest speed, every flying bird shot at the centre of its
// hit box at every tick, so that the game is never lost. Ticks run back to back (faster than the
// timer would deliver them), with the event loop given its turn after each one, as between two
// timer events. What the program holds is sampled after a warm-up and at the end: resident
// memory, device contexts and bitmaps, sound slots, the objects under the top-level windows and
// open file descriptors. None of them may grow.
//
//   bench_soak                      20 seconds of ticks
//   bench_soak --soak_seconds=3600  an hour
//
// Counters: ratio = resident memory at the end / after the warm-up (about 1.0), ticks_per_second,
// game_minutes (the ticks as the 20 ms timer would deliver them), and the samples at both ends.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "birds/clsBird.h"
#include "game/frmBirds_Main.h"
#include "game/modGame.h"
#include "platform/ProgramFolder.h"
#include "platform/gdiSurfaces.h"
#include "platform/toolkit.h"
#include "sound/DSound.h"
#include "ui/Forms.h"

namespace {

int gSoakSeconds = 20;

constexpr int kWarmUpTicks = 3000;
constexpr uint32_t kSeed = 20240611;
// A pause and a resume now and then, as a player takes a break.
constexpr int64_t kPauseEvery = 5000;
// The centre of a bird's hit box, from the top-left corner of its picture.
constexpr float kHitCentreX = 71;
constexpr float kHitCentreY = 75;

struct Holdings {
  double rssMb = 0;
  int dcs = 0;
  int bitmaps = 0;
  size_t soundSlots = 0;
  size_t objects = 0;
  int fds = 0;
};

double ResidentMb() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

int OpenFds() {
  DIR* listing = opendir("/proc/self/fd");
  if (!listing) return -1;
  int count = 0;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    if (std::atoi(entry->d_name) == dirfd(listing)) continue;  // the listing's own descriptor
    ++count;
  }
  closedir(listing);
  return count;
}

size_t ObjectsUnderWindows() {
  size_t count = 0;
  for (QWidget* window : QApplication::topLevelWidgets())
    count += 1 + static_cast<size_t>(window->findChildren<QObject*>().size());
  return count;
}

Holdings Take() {
  Holdings h;
  h.rssMb = ResidentMb();
  h.dcs = gdi::LiveDCs();
  h.bitmaps = gdi::LiveBitmaps();
  h.soundSlots = soundSlots.size();
  h.objects = ObjectsUnderWindows();
  h.fds = OpenFds();
  return h;
}

// A window that opens during the soak (the game-over window, a message box) would wait for a
// player: it is noted and closed at once, and the run fails.
class UnexpectedWindows : public QObject {
 public:
  UnexpectedWindows() { qApp->installEventFilter(this); }
  ~UnexpectedWindows() override { qApp->removeEventFilter(this); }
  QStringList seen;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* dialog = qobject_cast<QDialog*>(watched);
      if (dialog && dialog->isModal()) {
        seen << QString::fromLatin1(dialog->metaObject()->className());
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard] {
          if (guard) guard->reject();
        });
      }
    }
    return false;
  }
};

// The game in a program folder of its own (the built pictures and sounds linked in), so that the
// score file it makes is not the player's.
struct SoakedGame {
  SoakedGame() {
    LinkBuiltAssets(folder.path());
    toolkit::SetProgramFolder(folder.path().toStdString());
    toolkit::SetMsgBoxHook([this](const QString& text, int, const QString&) { messages << text; });
    form = std::make_unique<frmBirds_Main>();
    loaded = form->Form_Load(kSeed);
    if (!loaded) return;
    form->show();
    ReportFailedSounds();
    QApplication::processEvents();
  }
  ~SoakedGame() {
    form.reset();
    UnloadForms();
    toolkit::SetMsgBoxHook({});
    toolkit::SetProgramFolder(std::string());
  }

  // One timer event and the shots that follow it before the next; then the event loop's turn.
  void TickAndShoot() {
    form->tmrGame_Timer();
    for (const auto& bird : form->game().birds) {
      if (bird->state() != clsBird::kFlying) continue;
      ++shots;
      const int32_t before = form->game().score;
      form->picScreen_MouseDown(Qt::LeftButton, Qt::NoModifier, bird->posX() + kHitCentreX,
                                bird->posY() + kHitCentreY);
      if (form->game().score > before) ++hits;
    }
    QApplication::processEvents();
    ++ticks;
  }

  QTemporaryDir folder;
  QStringList messages;
  std::unique_ptr<frmBirds_Main> form;
  bool loaded = false;
  int64_t ticks = 0, shots = 0, hits = 0;
};

void Report(benchmark::State& state, const char* suffix, const Holdings& h) {
  const std::string s(suffix);
  state.counters["rss_mb_" + s] = h.rssMb;
  state.counters["dcs_" + s] = h.dcs;
  state.counters["bitmaps_" + s] = h.bitmaps;
  state.counters["sound_slots_" + s] = static_cast<double>(h.soundSlots);
  state.counters["objects_" + s] = static_cast<double>(h.objects);
  state.counters["fds_" + s] = h.fds;
}

void BM_Soak(benchmark::State& state) {
  UnexpectedWindows windows;
  SoakedGame game;
  if (!game.loaded || !game.messages.isEmpty()) {
    state.SkipWithError(
        ("start-up failed: " + game.messages.join(QStringLiteral("; "))).toStdString().c_str());
    return;
  }
  frmBirds_Main& form = *game.form;
  // The fastest speed, reached as the player would.
  while (form.game().timerInterval > modGame::kFastestInterval) form.mnuIncreseSpeed_Click();
  form.tmrGame_Timer();  // the title screen
  form.mnuGo_Click();

  using Clock = std::chrono::steady_clock;
  Holdings start, end;
  Clock::duration spent{};
  for (auto _ : state) {
    for (int i = 0; i < kWarmUpTicks; ++i) game.TickAndShoot();
    start = Take();
    const int64_t warmTicks = game.ticks;
    const auto began = Clock::now();
    const auto until = began + std::chrono::seconds(gSoakSeconds);
    while (Clock::now() < until && windows.seen.isEmpty()) {
      for (int i = 0; i < 100; ++i) {
        game.TickAndShoot();
        if (game.ticks % kPauseEvery == 0) {
          form.mnuPause_Click();
          game.TickAndShoot();
          form.mnuGo_Click();
        }
      }
    }
    spent = Clock::now() - began;
    end = Take();
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
    const double seconds = std::chrono::duration<double>(spent).count();
    const auto measuredTicks = static_cast<double>(game.ticks - warmTicks);
    state.counters["ticks_per_second"] = measuredTicks / seconds;
    state.counters["game_minutes"] = measuredTicks * modGame::kFastestInterval / 60000.0;
  }

  Report(state, "start", start);
  Report(state, "end", end);
  state.counters["ratio"] = end.rssMb / start.rssMb;
  state.counters["ticks"] = static_cast<double>(game.ticks);
  state.counters["hits"] = static_cast<double>(game.hits);
  state.counters["score"] = game.form->game().score;

  std::string failure;
  if (!windows.seen.isEmpty())
    failure =
        "a window opened during the soak: " + windows.seen.join(QStringLiteral(", ")).toStdString();
  else if (!game.messages.isEmpty())
    failure = "a message box during the soak: " + game.messages.first().toStdString();
  else if (game.form->game().gameState != modGame::kRunning)
    failure = "the game did not keep running";
  else if (game.hits != game.shots)
    failure = "a shot at a bird's hit box missed";
  else if (end.dcs > start.dcs || end.bitmaps > start.bitmaps)
    failure = "device contexts or bitmaps grew";
  else if (end.soundSlots > start.soundSlots)
    failure = "the sound table grew";
  else if (end.objects > start.objects)
    failure = "objects under the windows grew";
  // Qt's pooled threads of start-up end after 30 s without work, each closing a descriptor, so
  // the count may fall; only growth fails.
  else if (end.fds > start.fds)
    failure = "open file descriptors grew";
  if (!failure.empty()) state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_Soak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --soak_seconds=N is ours; every other flag goes to the benchmark library.
void TakeSoakFlag(int* argc, char** argv) {
  constexpr const char kFlag[] = "--soak_seconds=";
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) {
      char* endOfNumber = nullptr;
      const long value = std::strtol(argv[i] + sizeof kFlag - 1, &endOfNumber, 10);
      if (*endOfNumber != '\0' || value < 1 || value > 7 * 24 * 3600) {
        std::fprintf(stderr, "--soak_seconds wants a whole number of seconds, not \"%s\"\n",
                     argv[i] + sizeof kFlag - 1);
        std::exit(2);
      }
      gSoakSeconds = static_cast<int>(value);
      continue;
    }
    argv[kept++] = argv[i];
  }
  *argc = kept;
  argv[kept] = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  TakeSoakFlag(&argc, argv);
  return RunBenchmarksInApp(argc, argv);
}

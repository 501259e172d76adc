// SPDX-License-Identifier: GPL-3.0-or-later
// The game as bench_window measures it: the game's own main window, start-up, timer and event
// loop, as the program runs them, brought to its fastest tick (20 ms) through its Increase Speed
// command, either on the title screen or playing with exactly N birds on the field.
//
//   playing_game FOLDER [--birds N] [--seed S]
//
// FOLDER holds Graphics/ and Sounds/ and takes the score file. Without --birds it stays on the
// title screen. With --birds N (1 to 9) it starts a game at once; the draw that lets a bird in is
// scripted through the random source's test hook, before each tick: a sure arrival while fewer
// than N birds fly, a sure "no" after, so that N birds arrive in the first N ticks and no other
// ever comes. Everything else the birds do comes from the seeded generator. No shot is fired, so
// no bird leaves; should the count ever differ from N, the program ends with status 3, which the
// benchmark reports.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "game/frmBirds_Main.h"
#include "game/modGame.h"
#include "platform/ProgramFolder.h"
#include "platform/Random.h"
#include "ui/Forms.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quelpy-bird-game"));
  if (argc < 2) {
    std::fprintf(stderr, "usage: playing_game FOLDER [--birds N] [--seed S]\n");
    return 2;
  }
  toolkit::SetProgramFolder(argv[1]);
  int birds = 0;
  uint32_t seed = 7;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--birds") birds = std::atoi(argv[i + 1]);
    if (option == "--seed") seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  if (birds < 0 || birds > 9) {
    std::fprintf(stderr, "--birds takes 1 to 9\n");
    return 2;
  }
  int result = 1;
  {
    frmBirds_Main window;
    if (!window.Form_Load(seed)) return 1;
    while (window.game().timerInterval > modGame::kFastestInterval) window.mnuIncreseSpeed_Click();
    window.show();
    if (birds > 0) {
      window.mnuGo_Click();
      QObject::disconnect(&window.tmrGame, &QTimer::timeout, &window,
                          &frmBirds_Main::tmrGame_Timer);
      bool reached = false;
      QObject::connect(&window.tmrGame, &QTimer::timeout, &window, [&window, &reached, birds] {
        // A running tick's first draw is the arrival's.
        ClearScriptedRnd();
        ScriptRnd({window.game().birdCount < birds ? 0.0 : 0.9999});
        window.tmrGame_Timer();
        reached = reached || window.game().birdCount == birds;
        if (window.game().gameState != modGame::kRunning ||
            (reached && window.game().birdCount != birds))
          QCoreApplication::exit(3);
      });
    }
    window.tmrGame.start();
    result = app.exec();
  }
  UnloadForms();
  return result;
}

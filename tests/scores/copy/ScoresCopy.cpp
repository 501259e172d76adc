// SPDX-License-Identifier: GPL-3.0-or-later
// Another copy of the game's score keeping, run as a process of its own by the tests: it loads
// scores.dat from a program folder, then does what its arguments say, printing a line after each
// step so that a test can follow it. Message boxes are printed instead of shown.
//
// usage: scores_copy FOLDER STEP...
//   wait          print "ready" and wait for a line on stdin (so that copies start together)
//   enter NAME N  offer the score N, typing NAME into the name box
//   reset         the high-score window's Reset
//   play          end only through a signal: offer 10, 20, 30, ... named P1, P2, ..., printing
//                 "saved K" after the K-th entry is in the table, one entry per turn of the loop
//   hold          take the scores file's lock as a save does, print "holding", wait for a line on
//                 stdin, release it and print "released"
//   saveandhold   as a save that has just replaced the file: take the lock, write the table,
//                 print "holding" and keep the lock until a line comes on stdin
//   table         print "table " and slots 0 to 9 of the table in memory, as NAME=SCORE joined
//                 by ","
//
// Environment: SCORES_COPY_FILE_LIMIT=BYTES makes every write beyond that size fail (EFBIG), from
// the start on; SCORES_COPY_BOXES_WAIT=1 keeps each message box "open" (after printing it) until
// a line comes on stdin.

#include <sys/resource.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "platform/ProgramFolder.h"
#include "platform/QuitSignals.h"
#include "platform/toolkit.h"
#include "scores/ScoresCodec.h"
#include "scores/ScoresFile.h"
#include "scores/frmHiScores.h"
#include "support/ModalDriver.h"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void typeNextName(const QString& name) {
  WhenModal([name](QWidget* modal) {
    auto* box = qobject_cast<QInputDialog*>(modal);
    if (!box) return;
    box->findChild<QLineEdit*>()->setText(name);
    box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // No window of this copy stays open; closing the name box must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  if (argc < 2) return 2;
  const QuitSignals quitSignals;
  toolkit::SetProgramFolder(argv[1]);
  if (const char* limit = std::getenv("SCORES_COPY_FILE_LIMIT")) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit bytes{};
    getrlimit(RLIMIT_FSIZE, &bytes);
    bytes.rlim_cur = static_cast<rlim_t>(std::stoll(limit));
    if (setrlimit(RLIMIT_FSIZE, &bytes) != 0) return 3;
  }
  const bool boxesWait = qEnvironmentVariableIsSet("SCORES_COPY_BOXES_WAIT");
  toolkit::SetMsgBoxHook([boxesWait](const QString& text, int, const QString&) {
    // One line however many the text has, so that a test reads it as one.
    say("message " +
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" | ")).toStdString());
    if (boxesWait) {
      std::string line;
      std::getline(std::cin, line);
      say("closed");
    }
  });
  frmHiScores form;
  form.LoadScores();
  say("loaded");
  for (int i = 2; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "wait") {
      say("ready");
      std::string line;
      std::getline(std::cin, line);
    } else if (step == "enter" && i + 2 < argc) {
      typeNextName(QString::fromLocal8Bit(argv[i + 1]));
      form.NewHighScore(std::stoi(argv[i + 2]));
      i += 2;
      say("entered");
    } else if (step == "reset") {
      form.mnuReset_Click();
      say("reset");
    } else if (step == "hold") {
      const ScoresFileLock lock(ScoresFilePaths().writePath);
      say(lock.held() ? "holding" : "not held");
      std::string line;
      std::getline(std::cin, line);
      say("released");
    } else if (step == "saveandhold") {
      const std::string path = ScoresFilePaths().writePath;
      const ScoresFileLock lock(path);
      const bool saved =
          !lock.failure() &&
          !WriteScoresFile(path, SerializeScores(form.scoreTable, ChecksumOf(form.scoreTable)));
      say(lock.held() && saved ? "holding" : "not held");
      std::string line;
      std::getline(std::cin, line);
      say("released");
    } else if (step == "table") {
      std::string line = "table ";
      for (std::size_t slot = 0; slot < kShownSlots; ++slot) {
        if (slot > 0) line += ",";
        line += form.scoreTable[slot].entryName + "=" +
                std::to_string(form.scoreTable[slot].entryScore);
      }
      say(line);
    } else if (step == "play") {
      int entry = 0;
      std::function<void()> next = [&] {
        ++entry;
        typeNextName(QStringLiteral("P%1").arg(entry));
        form.NewHighScore(entry * 10);
        if (form.scoreTable[0].entryScore == entry * 10) say("saved " + std::to_string(entry));
        QTimer::singleShot(0, next);
      };
      QTimer::singleShot(0, next);
      return QApplication::exec();
    } else {
      return 2;
    }
  }
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT, SIGTERM and SIGHUP end the program through its event loop, as leaving it does: the
// handler only writes the signal's number into a pipe, and the loop reads it between events. A
// save that is running finishes first; then the loops return, and the objects are released in
// order as the program ends. The exit status is 128 plus the signal's number, as a shell shows it.

#include <QObject>
#include <QTimer>

class QSocketNotifier;

class QuitSignals : public QObject {
  Q_OBJECT
 public:
  // One at a time; the signals' earlier handling comes back when it ends.
  QuitSignals();
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // True once a signal has come and the program is ending: windows that are still open then
  // save nothing more.
  static bool EndRequested();

 private slots:
  void signalArrived();
  void endLoops();

 private:
  QSocketNotifier* mNotifier = nullptr;
  // Asks every event loop to end until the program's main loop has ended as well: a signal that
  // comes while start-up shows a message box is seen before the main loop begins.
  QTimer mRepeat;
  int mExitCode = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>

namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr int kShellSignalBase = 128;
constexpr int kRepeatMs = 50;

// The pipe's ends, shared with the signal handler, which may touch nothing else.
int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t endRequested = 0;
struct sigaction earlier[kEndingSignals.size()];

extern "C" void writeSignalNumber(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  // A full pipe already holds a signal that ends the program; one more changes nothing.
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals() {
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  mNotifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(mNotifier, &QSocketNotifier::activated, this, &QuitSignals::signalArrived);
  mRepeat.setInterval(kRepeatMs);
  connect(&mRepeat, &QTimer::timeout, this, &QuitSignals::endLoops);
  struct sigaction action {};
  action.sa_handler = writeSignalNumber;
  sigemptyset(&action.sa_mask);
  // Calls that a signal interrupts go on, so a save in progress is not cut short.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], &action, &earlier[i]);
  }
}

QuitSignals::~QuitSignals() {
  if (!mNotifier) return;
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], &earlier[i], nullptr);
  }
  delete mNotifier;
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
  endRequested = 0;
}

bool QuitSignals::EndRequested() {
  return endRequested != 0;
}

void QuitSignals::signalArrived() {
  unsigned char number = 0;
  while (::read(pipeEnds[0], &number, 1) == 1) {
    if (endRequested == 0) mExitCode = kShellSignalBase + number;
    endRequested = 1;
  }
  if (endRequested == 0) return;
  endLoops();
  mRepeat.start();
}

void QuitSignals::endLoops() {
  QCoreApplication::exit(mExitCode);
}

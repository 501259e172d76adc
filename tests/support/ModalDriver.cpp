// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ModalDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

// Polls through chained single-shot timers, which the modal window's own event loop keeps firing,
// until action has run or timeoutMs has passed.
void WhenModal(std::function<void(QWidget*)> action, int timeoutMs) {
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [action, clock, poll, timeoutMs]() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
      // The action may itself call WhenModal for the next window, as each call has its own clock
      // and poll.
      action(modal);
      *poll = nullptr;  // break the self-reference
      return;
    }
    if (clock->elapsed() > timeoutMs) {
      *poll = nullptr;
      return;
    }
    QTimer::singleShot(5, [poll]() {
      if (*poll) (*poll)();
    });
  };
  QTimer::singleShot(0, [poll]() {
    if (*poll) (*poll)();
  });
}

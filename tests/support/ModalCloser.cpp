// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ModalCloser.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QInputDialog>
#include <QPointer>
#include <QTimer>
#include <utility>

ModalCloser::ModalCloser(std::optional<QString> nameToType) : name(std::move(nameToType)) {
  qApp->installEventFilter(this);
}

ModalCloser::~ModalCloser() {
  qApp->removeEventFilter(this);
}

bool ModalCloser::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show) return false;
  auto* dialog = qobject_cast<QDialog*>(watched);
  if (!dialog || !dialog->isModal()) return false;
  shown << QString::fromLatin1(dialog->metaObject()->className());
  // Answered once the dialog's own event loop runs: closing it while it is still being shown
  // would leave that loop waiting.
  QPointer<QDialog> guard(dialog);
  QTimer::singleShot(0, dialog, [guard, typed = name] {
    if (!guard) return;
    auto* box = qobject_cast<QInputDialog*>(guard.data());
    if (box && typed) {
      box->setTextValue(*typed);
      box->accept();
    } else {
      guard->reject();
    }
  });
  return false;
}

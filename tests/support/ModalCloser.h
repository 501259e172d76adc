// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers every modal dialog that opens while it lives, as a player would, so that code which
// opens a window returns, and remembers which windows it saw.

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class ModalCloser : public QObject {
 public:
  // With a name, the name box gets it typed and is confirmed with OK; every other window, and the
  // name box when there is no name, is closed with its close box.
  explicit ModalCloser(std::optional<QString> nameToType = std::nullopt);
  ~ModalCloser() override;
  ModalCloser(const ModalCloser&) = delete;
  ModalCloser& operator=(const ModalCloser&) = delete;

  std::optional<QString> name;
  QStringList shown;  // the class names of the windows, in the order they opened

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

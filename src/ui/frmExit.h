// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window that asks whether the player really wants to leave: "Yes!" ends the program at once,
// "No!" (or Escape, or the close box) goes back to the game.

#include <QDialog>

class QLabel;
class QPushButton;

// The window's controls by their designed names.
struct frmExitControls {
  QLabel* Bird1 = nullptr;
  QLabel* lblSure = nullptr;
  QPushButton* cmdExit = nullptr;
  QPushButton* cmdStay = nullptr;
};

class frmExit : public QDialog, private frmExitControls {
  Q_OBJECT
 public:
  explicit frmExit(QWidget* parent = nullptr);

  // Every control, for reading and for wiring to events; they are the window's own.
  const frmExitControls& controls() const { return *this; }

 public slots:
  void cmdExit_Click();
  void cmdStay_Click();
  // Escape and the close box answer "No!".
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
};

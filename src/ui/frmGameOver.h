// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window that tells the player the birds have won; its Close button offers the score to the
// high-score table and shows the table.

#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;

// The window's controls by their designed names.
struct frmGameOverControls {
  QLabel* Bird1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* cmdClose = nullptr;
};

class frmGameOver : public QDialog, private frmGameOverControls {
  Q_OBJECT
 public:
  explicit frmGameOver(QWidget* parent = nullptr);

  // Every control, for reading and for wiring to events; they are the window's own.
  const frmGameOverControls& controls() const { return *this; }

  // Where Close reads the score it offers, at the moment it is pressed.
  void SetScoreReader(std::function<int32_t()> reader);

 public slots:
  void cmdClose_Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // A window nobody has given a reader offers a game that scored nothing.
  std::function<int32_t()> mScoreReader = [] { return int32_t{0}; };
};

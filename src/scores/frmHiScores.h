// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The high-score window: the table of the ten best scores, kept in scores.dat, and the entry of
// a finished game's score with the player's name. Shown modally with exec() and only ever hidden.

#include <QDialog>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scores/ScoreEntry.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
struct ScoresFileError;
class ScoresFileLock;

// The window's controls by their designed names: created the first time they are needed, by
// displayScores or by showing the window; until then all null.
struct frmHiScoresControls {
  // --- Controls: created the first time they are needed, by displayScores or by showing the
  // window; until then all null ---
  QMenuBar* menuBar = nullptr;
  QMenu* mnuScores = nullptr;
  QAction* mnuReset = nullptr;
  QAction* sep = nullptr;
  QAction* mnuExit = nullptr;
  QWidget* client = nullptr;  // the client area below the menu bar, holding the controls
  QLabel* Bird1 = nullptr;
  std::array<QLabel*, kShownSlots> lblName{};
  std::array<QLabel*, kShownSlots> lblScore{};
  QPushButton* cmdClose = nullptr;
};

class frmHiScores : public QDialog, private frmHiScoresControls {
  Q_OBJECT
 public:
  explicit frmHiScores(QWidget* parent = nullptr);

  // Every control, for reading and for wiring to events; they are the window's own.
  const frmHiScoresControls& controls() const { return *this; }

  // --- The table and its file ---
  // Reads scores.dat, checks it and resets the table when it is invalid or new.
  void LoadScores();
  // Writes the table and its checksum; a failure is reported in a message box.
  void SaveScores();
  // Orders the eleven slots by score, highest first.
  void sort();
  // Enters the score if it beats the tenth, asking for the name; sorts and saves.
  void NewHighScore(int32_t NewScore);
  // Writes slots 0 to 9 into the twenty labels (creating the controls the first time).
  void displayScores();

  ScoreTable scoreTable;

 public slots:
  // Resets slots 0 to 9 to "No One" with 0, saving and showing the table after each slot.
  void mnuReset_Click();
  void cmdClose_Click();
  void mnuExit_Click();

  // Escape and the window's close box end a showing as Close does.
  void reject() override;
  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Creates the controls and runs Form_Load, unless they exist; true when it created them.
  bool loadControls();
  void buildLayout();
  void Form_Load();
  void Form_GotFocus();
  int32_t ScoresChecksum() const;
  void reportFileError(const ScoresFileError& error);
  // Shows the messages that waited for the lock to be released, in their order.
  void showWaitingMessages();
  // Under the lock: when another copy saved a table since this copy last read or wrote one, that
  // table becomes this copy's, with every change of this copy not yet saved made again over it.
  // False when the table is this copy's own still.
  bool takeWhatOthersSaved(const ScoresFileLock& lock, const std::string& path);

  // A change of the player's that is in the table in memory but not yet in the file: an entry,
  // or a reset from the menu.
  struct PendingChange {
    bool reset = false;
    ScoreEntry entry;
  };

  // What this copy last read from its file or wrote to it: a file that differs was saved by
  // another copy of the game meanwhile.
  std::optional<ScoreTable> mKnownTable;
  // The lock of a load, an entry or a reset in progress, which all of its saves share.
  ScoresFileLock* mHeldLock = nullptr;
  // Changes whose save failed are made again at the next save, over what the file holds then.
  std::vector<PendingChange> mPending;
  // A message box waits for the player: while the lock is held, its messages wait instead.
  QStringList mWaitingMessages;
};

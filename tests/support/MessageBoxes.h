// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Catches the game's message boxes while it lives, so a test can read them without a modal loop.

#include <QString>
#include <vector>

#include "platform/toolkit.h"

struct CaughtMessage {
  QString text;
  int style;
  QString caption;
};

class MessageBoxes {
 public:
  MessageBoxes();
  ~MessageBoxes();
  MessageBoxes(const MessageBoxes&) = delete;
  MessageBoxes& operator=(const MessageBoxes&) = delete;

  const std::vector<CaughtMessage>& all() const { return mCaught; }
  int count(const QString& text) const;
  void clear() { mCaught.clear(); }

 private:
  std::vector<CaughtMessage> mCaught;
};

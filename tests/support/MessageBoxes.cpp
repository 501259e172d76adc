// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MessageBoxes.h"

// The hook installed here keeps a pointer to this object and appends each message to mCaught, so
// the destructor has to remove it.
MessageBoxes::MessageBoxes() {
  toolkit::SetMsgBoxHook([this](const QString& text, int style, const QString& caption) {
    mCaught.push_back({text, style, caption});
  });
}

MessageBoxes::~MessageBoxes() {
  toolkit::SetMsgBoxHook({});
}

int MessageBoxes::count(const QString& text) const {
  int n = 0;
  for (const auto& m : mCaught) n += (m.text == text) ? 1 : 0;
  return n;
}

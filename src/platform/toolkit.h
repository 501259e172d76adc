// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window toolkit's message box. The program's title is in AppTitle.h, its folder in
// ProgramFolder.h.

#include <QString>
#include <functional>

namespace toolkit {

// Message-box styles, combined with |, as the game's message boxes use them.
enum MsgStyle : int {
  vbOKOnly = 0,
  vbCritical = 16,
  vbExclamation = 48,
};

// Shows a modal message box with an OK button and the program's title as its caption, and returns
// when it is closed.
void MsgBox(const QString& text, int style = vbOKOnly);

// Tests replace the message box to count and read messages without a modal loop; an empty function
// restores the real one.
using MsgBoxHook = std::function<void(const QString& text, int style, const QString& caption)>;
void SetMsgBoxHook(MsgBoxHook hook);

}  // namespace toolkit

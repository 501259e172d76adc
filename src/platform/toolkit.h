// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Toolkit glue: the program's title and the message box, and the program's folder
// (ProgramFolder.h).

#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ProgramFolder.h"

namespace toolkit {

// "The Quelpy Bird Game": the caption of every message box.
QString AppTitle();

// Message-box styles, combined with |, as the game's message boxes use them.
enum MsgStyle : int {
  vbOKOnly = 0,
  vbCritical = 16,
  vbExclamation = 48,
};

// Shows a modal message box with an OK button and returns when it is closed.
void MsgBox(const QString& text, int style = vbOKOnly, const QString& caption = AppTitle());

// Tests replace the message box to count and read messages without a modal loop; an empty function
// restores the real one.
using MsgBoxHook = std::function<void(const QString& text, int style, const QString& caption)>;
void SetMsgBoxHook(MsgBoxHook hook);

}  // namespace toolkit

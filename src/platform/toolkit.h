#pragma once
// Toolkit glue: the program's folder and title, file names under the folder, and the message box.

#include <QString>
#include <functional>
#include <string>
#include <string_view>

namespace toolkit {

// "The Quelpy Bird Game": the caption of every message box.
QString AppTitle();

// The folder that holds Graphics/ and Sounds/: the executable's folder when it has them (a run from
// the build folder), otherwise the installed data folder. Tests may set it.
std::string ProgramFolder();
void SetProgramFolder(const std::string& folder);
// True when the pictures and sounds come from the installed data folder rather than from beside
// the executable: such a game keeps what it writes in the user's data folder.
bool RunsInstalled();

// The program's folder followed by a name that begins with a backslash ("\Graphics\title.bmp");
// on Linux the separator is "/" and the names keep their exact case.
std::string ProgramPath(std::string_view backslashName);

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

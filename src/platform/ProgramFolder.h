// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's folder and the file names under it. Needs Qt Core only, so that the score file
// can be read and written without the window toolkit.

#include <string>
#include <string_view>

namespace toolkit {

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

}  // namespace toolkit

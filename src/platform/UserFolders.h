// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's data folder, by the XDG rules: XDG_DATA_HOME when it is an absolute path (a relative
// one is ignored), otherwise .local/share in the home folder, which is HOME or, with HOME unset
// or relative, the account's home from the password database. Empty when there is no home.

#include <functional>
#include <string>

namespace userfolders {

// This application's data folder: the data folder followed by the application's name, as the
// toolkit names it; empty when there is no home.
std::string AppDataFolder();
// The data folder itself.
std::string DataHome();

// Tests replace the password database lookup so that no test depends on the real account; an
// empty function restores it.
using AccountHomeLookup = std::function<std::string()>;
void SetAccountHomeLookup(AccountHomeLookup lookup);

}  // namespace userfolders

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <utility>
#include <vector>

namespace userfolders {
namespace {

AccountHomeLookup& accountHomeLookup() {
  static AccountHomeLookup lookup;
  return lookup;
}

std::string passwordDatabaseHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir) {
    return {};
  }
  return found->pw_dir;
}

std::string accountHome() {
  return accountHomeLookup() ? accountHomeLookup()() : passwordDatabaseHome();
}

std::string absoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return (value && value[0] == '/') ? std::string(value) : std::string();
}

}  // namespace

std::string DataHome() {
  const std::string xdgDataHome = absoluteVariable("XDG_DATA_HOME");
  if (!xdgDataHome.empty()) return xdgDataHome;
  std::string home = absoluteVariable("HOME");
  if (home.empty()) home = accountHome();
  if (home.empty() || home[0] != '/') return {};
  return home + "/.local/share";
}

std::string AppDataFolder() {
  // The toolkit's own answer is right, and honours its test mode, where the environment is as
  // the rules want it; elsewhere it would use a relative XDG_DATA_HOME or the root's .local.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const bool xdgUsable = xdg && xdg[0] == '/';
  const bool xdgUnset = !xdg || xdg[0] == '\0';
  if (xdgUsable || (xdgUnset && !absoluteVariable("HOME").empty())) {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
  }
  const std::string dataHome = DataHome();
  if (dataHome.empty()) return {};
  // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) about "/" + a temporary string
  // once optimised.
  std::string folder = dataHome;
  const QString organisation = QCoreApplication::organizationName();
  if (!organisation.isEmpty()) {
    folder += '/';
    folder += organisation.toStdString();
  }
  folder += '/';
  folder += QCoreApplication::applicationName().toStdString();
  return folder;
}

void SetAccountHomeLookup(AccountHomeLookup lookup) {
  accountHomeLookup() = std::move(lookup);
}

}  // namespace userfolders

// SPDX-License-Identifier: GPL-3.0-or-later
// The user's data folder by the XDG rules, with the password database replaced so that no test
// depends on the real account.

#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QStandardPaths>
#include <optional>

#include "support/ScopedEnv.h"

// Runs a table of environment and account states through userfolders::DataHome and AppDataFolder.
// Each row sets or unsets XDG_DATA_HOME and HOME, installs a lookup that answers with the row's
// account home, and compares both results. The lookup and the application name outlive a row, so
// both are put back after the loop.
TEST(UserFolders, DataFolderFollowsTheXdgRules) {
  struct Case {
    const char* what;
    std::optional<QByteArray> xdgDataHome;
    std::optional<QByteArray> home;
    std::string accountHome;  // what the password database says
    std::string dataHome;
  };
  const std::vector<Case> cases = {
      {"an absolute XDG_DATA_HOME", "/data/xdg", "/home/h", "/home/acc", "/data/xdg"},
      {"a relative XDG_DATA_HOME is ignored", "rel/share", "/home/h", "/home/acc",
       "/home/h/.local/share"},
      {"an empty XDG_DATA_HOME is ignored", "", "/home/h", "/home/acc", "/home/h/.local/share"},
      {"no XDG_DATA_HOME", std::nullopt, "/home/h", "/home/acc", "/home/h/.local/share"},
      {"HOME unset: the account's home", std::nullopt, std::nullopt, "/home/acc",
       "/home/acc/.local/share"},
      {"a relative HOME: the account's home", "also/relative", "h", "/home/acc",
       "/home/acc/.local/share"},
      {"no home at all", std::nullopt, std::nullopt, "", ""},
      {"an account home that is no absolute path", std::nullopt, std::nullopt, "nowhere", ""},
  };
  // In test mode QStandardPaths points at separate test folders, while the table expects the
  // ordinary ones.
  QStandardPaths::setTestModeEnabled(false);
  const QString oldName = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(QStringLiteral("quelpy-bird-game"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    const ScopedEnv home("HOME", c.home);
    // The lookup holds a reference to a row of cases, so it has to be removed before that table
    // goes out of scope.
    userfolders::SetAccountHomeLookup([&c] { return c.accountHome; });
    EXPECT_EQ(userfolders::DataHome(), c.dataHome);
    // Without a data home the result stays empty; appending the name anyway would give
    // "/quelpy-bird-game", a folder at the root.
    EXPECT_EQ(userfolders::AppDataFolder(),
              c.dataHome.empty() ? std::string() : c.dataHome + "/quelpy-bird-game");
  }
  userfolders::SetAccountHomeLookup({});
  QCoreApplication::setApplicationName(oldName);
}

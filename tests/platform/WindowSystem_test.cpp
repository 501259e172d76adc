// SPDX-License-Identifier: GPL-3.0-or-later
// The platform the game asks Qt for: X11 through XWayland on a Wayland desktop unless the player
// chose, and never Qt's own Wayland title bars unless the player asked for them.
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ScopedEnv.h"

namespace {

using windowsystem::Choice;
using windowsystem::ChoiceFor;
using windowsystem::Session;

struct Case {
  const char* what;
  Session session;
  const char* platform;
  bool noTitleBars;
};

Session Make(const char* qpa, const char* wayland, const char* type, const char* x11,
             std::vector<std::string> arguments = {"quelpy-bird-game"},
             const char* noDecorations = nullptr) {
  Session s;
  s.qpaPlatform = qpa;
  s.waylandDisplay = wayland;
  s.sessionType = type;
  s.x11Display = x11;
  s.noDecorations = noDecorations;
  s.arguments = std::move(arguments);
  return s;
}

TEST(WindowSystem, ChoosesX11OnlyWhereQtWouldTakeWaylandAndAnXServerIsThere) {
  const std::vector<Case> cases = {
      {"GNOME on Wayland with XWayland", Make(nullptr, "wayland-0", "wayland", ":0"), "xcb", false},
      {"a Wayland display alone names the session", Make(nullptr, "wayland-0", nullptr, ":1"),
       "xcb", false},
      {"the session type alone names it", Make(nullptr, nullptr, "wayland", ":0"), "xcb", false},
      {"an empty variable counts as unset", Make("", "wayland-0", "x11", ":0"), "xcb", false},
      {"an X11 session", Make(nullptr, nullptr, "x11", ":0"), "", true},
      {"no XWayland: native Wayland without Qt's title bars",
       Make(nullptr, "wayland-0", "wayland", nullptr), "", true},
      {"an empty DISPLAY is no X server", Make(nullptr, "wayland-0", "wayland", ""), "", true},
      {"the player chose Wayland", Make("wayland", "wayland-0", "wayland", ":0"), "", true},
      {"the player chose X11 themselves", Make("xcb", "wayland-0", "wayland", ":0"), "", true},
      {"-platform on the command line",
       Make(nullptr, "wayland-0", "wayland", ":0", {"game", "--seed", "4", "-platform", "wayland"}),
       "", true},
      {"--platform too",
       Make(nullptr, "wayland-0", "wayland", ":0", {"game", "--platform", "wayland"}), "", true},
      {"a word that only ends in platform is no option",
       Make(nullptr, "wayland-0", "wayland", ":0", {"game", "-platformx"}), "xcb", false},
      {"the player's own decoration setting stays theirs",
       Make("wayland", "wayland-0", "wayland", ":0", {"game"}, "0"), "", false},
  };
  for (const Case& c : cases) {
    const Choice choice = ChoiceFor(c.session);
    EXPECT_EQ(choice.platform, c.platform) << c.what;
    EXPECT_EQ(choice.noTitleBars, c.noTitleBars) << c.what;
  }
}

// What the game sets is for Qt alone: once the first window exists, the environment is the
// player's again, and a variable the player set is never touched.
TEST(WindowSystem, TakesItsRequestsBackOutOfTheEnvironment) {
  {
    ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-9");
    ScopedEnv display("DISPLAY", ":9");
    ScopedEnv decorations("QT_WAYLAND_DISABLE_WINDOWDECORATION", std::nullopt);
    char name[] = "quelpy-bird-game";
    char* argv[] = {name, nullptr};
    windowsystem::ChoosePlatform(1, argv);
    ASSERT_NE(std::getenv("QT_QPA_PLATFORM"), nullptr);
    EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
    windowsystem::RestoreEnvironment();
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
    EXPECT_EQ(std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION"), nullptr);
  }
  {
    ScopedEnv platform("QT_QPA_PLATFORM", "wayland");
    ScopedEnv decorations("QT_WAYLAND_DISABLE_WINDOWDECORATION", std::nullopt);
    char name[] = "quelpy-bird-game";
    char* argv[] = {name, nullptr};
    windowsystem::ChoosePlatform(1, argv);
    EXPECT_STREQ(std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION"), "1");
    windowsystem::RestoreEnvironment();
    EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "wayland");
    EXPECT_EQ(std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION"), nullptr);
  }
}

// A window manager that maximizes a window of fixed size all the same (here the offscreen
// platform, which gives it the whole screen and says so, as a window manager would): the window
// asks to be normal again and has its own size back; a window that may change size is left alone.
TEST(WindowSystem, AWindowOfFixedSizeTakesItsSizeBackFromAWindowManager) {
  static bool installed = false;
  if (!installed) windowsystem::KeepWindowsAtTheirSize();
  installed = true;
  QWidget fixed;
  fixed.setFixedSize(300, 200);
  QWidget free;
  free.resize(300, 200);
  for (QWidget* window : {&fixed, &free}) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->windowHandle()->setWindowStates(Qt::WindowMaximized);
  }
  const auto restored = [&fixed] {
    return !(fixed.windowState() & Qt::WindowMaximized) &&
           !(fixed.windowHandle()->windowStates() & Qt::WindowMaximized) &&
           fixed.size() == QSize(300, 200);
  };
  QElapsedTimer waited;
  waited.start();
  while (!restored() && waited.elapsed() < 2000) QTest::qWait(10);
  EXPECT_TRUE(restored()) << "state " << fixed.windowState().toInt() << ", " << fixed.width()
                          << " x " << fixed.height();
  QTest::qWait(50);
  EXPECT_TRUE(free.windowState() & Qt::WindowMaximized) << "a resizable window may be maximized";
  EXPECT_NE(free.size(), QSize(300, 200));
}

}  // namespace

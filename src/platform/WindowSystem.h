// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's window system. Every window of the game has a fixed border with a close box and no
// maximize or minimize button. Under X11 the window manager draws that border from the window's
// size and hints. Qt 6.4's own title bar for native Wayland windows does not: it draws maximize
// and minimize on every window and acts on them whatever the window's flags and size. A maximize
// makes the compositor demand a size that a fixed window cannot take, and Qt has already agreed to
// it before the program hears of the request, so the next frame breaks the protocol (weston ends
// the program).
//
// So on a Wayland desktop that has an X server beside it (XWayland, as GNOME and KDE have), a game
// whose player chose no platform runs through X11, where the desktop frames its windows as they
// are designed. On native Wayland all the same (the player asked for it, or there is no X server),
// Qt's own title bars are left off: a compositor that draws borders itself (KDE) still does, and
// elsewhere the windows have no title bar that could ask for what they cannot do.

#include <string>
#include <vector>

namespace windowsystem {

// What the choice looks at: the environment variables (null when unset) and the command line.
struct Session {
  const char* qpaPlatform = nullptr;     // QT_QPA_PLATFORM
  const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
  const char* sessionType = nullptr;     // XDG_SESSION_TYPE
  const char* x11Display = nullptr;      // DISPLAY
  const char* noDecorations = nullptr;   // QT_WAYLAND_DISABLE_WINDOWDECORATION
  std::vector<std::string> arguments;    // argv, the program's name first
};

// What the game asks of Qt for a session.
struct Choice {
  std::string platform;      // "xcb", or empty: Qt's own choice, or the player's
  bool noTitleBars = false;  // Qt's own title bars left off, should the platform be Wayland
};

// xcb when Qt would take native Wayland by itself (a Wayland display or a Wayland session), an X
// server is there too, and the player chose no platform (neither QT_QPA_PLATFORM nor a -platform
// option). Otherwise Qt's title bars are left off unless the player set
// QT_WAYLAND_DISABLE_WINDOWDECORATION themselves; the setting touches nothing but Wayland.
Choice ChoiceFor(const Session& session);

// Reads the session from the process's environment and command line.
Session CurrentSession(int argc, char** argv);

// Before the application object: asks Qt for ChoiceFor's answer, for this process alone.
// RestoreEnvironment, once the first window has been made, takes the requests back out of the
// environment, so that the programs the game opens (a browser, a mail program) choose their own.
void ChoosePlatform(int argc, char** argv);
void RestoreEnvironment();

// A window manager may maximize a window of fixed size all the same (weston's, for XWayland, does
// on a double click on the title). Each such window of the game, once the window manager has
// told it so, asks at once to be normal again, at its own size and place. Installed on the
// application; the guard is a child of it.
void KeepWindowsAtTheirSize();

}  // namespace windowsystem

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowSystem.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>
#include <cstdlib>
#include <cstring>

namespace windowsystem {
namespace {

bool Set(const char* value) {
  return value != nullptr && value[0] != '\0';
}

// Qt's own option for the platform, -platform NAME (or --platform NAME), anywhere on the line.
bool PlatformOptionGiven(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i)
    if (arguments[i] == "-platform" || arguments[i] == "--platform") return true;
  return false;
}

// The variables the game set for Qt, and only those, are taken back out.
bool gSetPlatform = false;
bool gSetNoDecorations = false;

constexpr Qt::WindowStates kSizeStates = Qt::WindowMaximized | Qt::WindowFullScreen;

class SizeGuard : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::WindowStateChange && type != QEvent::Resize) || !event->spontaneous() ||
        !watched->isWidgetType())
      return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || widget->minimumSize() != widget->maximumSize()) return false;
    // After the event, which the window must see whole first.
    if ((widget->windowState() & kSizeStates) || widget->size() != widget->minimumSize())
      QTimer::singleShot(0, widget, [window = QPointer<QWidget>(widget)] { Restore(window); });
    return false;
  }

 private:
  // A window manager that says the window is maximized is asked to make it normal again; one
  // that only gave it another size gets its size back.
  static void Restore(QWidget* window) {
    if (window == nullptr) return;
    if (window->windowState() & kSizeStates)
      window->setWindowState(window->windowState() & ~kSizeStates);
    if (window->size() != window->minimumSize() && window->minimumSize() == window->maximumSize())
      window->resize(window->minimumSize());
  }
};

}  // namespace

Choice ChoiceFor(const Session& session) {
  Choice choice;
  const bool chosen = Set(session.qpaPlatform) || PlatformOptionGiven(session.arguments);
  const bool wayland =
      Set(session.waylandDisplay) ||
      (session.sessionType != nullptr && std::strcmp(session.sessionType, "wayland") == 0);
  if (!chosen && wayland && Set(session.x11Display)) {
    choice.platform = "xcb";
    return choice;
  }
  choice.noTitleBars = session.noDecorations == nullptr;
  return choice;
}

Session CurrentSession(int argc, char** argv) {
  Session session;
  session.qpaPlatform = std::getenv("QT_QPA_PLATFORM");
  session.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  session.sessionType = std::getenv("XDG_SESSION_TYPE");
  session.x11Display = std::getenv("DISPLAY");
  session.noDecorations = std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION");
  for (int i = 0; i < argc; ++i) session.arguments.emplace_back(argv[i]);
  return session;
}

void ChoosePlatform(int argc, char** argv) {
  const Choice choice = ChoiceFor(CurrentSession(argc, argv));
  if (!choice.platform.empty()) {
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(choice.platform));
    gSetPlatform = true;
  }
  if (choice.noTitleBars) {
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    gSetNoDecorations = true;
  }
}

void RestoreEnvironment() {
  if (gSetPlatform) qunsetenv("QT_QPA_PLATFORM");
  if (gSetNoDecorations) qunsetenv("QT_WAYLAND_DISABLE_WINDOWDECORATION");
  gSetPlatform = gSetNoDecorations = false;
}

void KeepWindowsAtTheirSize() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  app->installEventFilter(new SizeGuard(app));
}

}  // namespace windowsystem

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "scores/frmHiScores.h"
#include "ui/frmBirds_MainLayout.h"
#include "ui/frmExit.h"
#include "ui/frmGameOver.h"
#include "ui/frmInfo.h"

namespace {

// The program's windows, one of each: a secondary window is made on first use and then kept,
// hidden between showings, until UnloadForms. The main window's pointer clears itself when the
// window goes, so no one reaches a window that has ended.
QPointer<frmBirds_MainLayout> gMainForm;
std::unique_ptr<frmHiScores> gHiScores;
std::unique_ptr<frmGameOver> gGameOver;
std::unique_ptr<frmExit> gExit;
std::unique_ptr<frmInfo> gInfo;

// Windows must go before the application object does; a program that forgets UnloadForms still
// gets them destroyed in time.
void WatchApplicationEnd() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  qAddPostRoutine(UnloadForms);
}

// Gives the keys back to the main window when the last of the game's modal windows has gone.
// With no window manager nobody else does: the X server drops the keyboard focus on the root
// window, and the main window never hears another key. The check waits for the event loop, since
// a window that closes often opens the next at once (the game-over window opens the name box,
// the name box the high scores), and only the last of them hands the keys back.
class ModalWatcher : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
      const auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow() && widget->isModal())
        QTimer::singleShot(0, this, &ModalWatcher::ActivateMainForm);
    }
    return false;
  }

 private:
  static void ActivateMainForm() {
    frmBirds_MainLayout* main = gMainForm;
    if (main == nullptr || !main->isVisible() || QApplication::activeModalWidget() != nullptr)
      return;
    main->activateWindow();
  }
};

void WatchModalWindows() {
  static QPointer<ModalWatcher> watcher;
  if (watcher || QCoreApplication::instance() == nullptr) return;
  // Owned by the application, so it ends with it.
  watcher = new ModalWatcher(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(watcher);
}

template <typename Form>
Form& Loaded(std::unique_ptr<Form>& form) {
  if (!form) {
    WatchApplicationEnd();
    form = std::make_unique<Form>(nullptr);
  }
  return *form;
}

}  // namespace

frmBirds_MainLayout* MainForm() {
  return gMainForm;
}
void SetMainForm(frmBirds_MainLayout* form) {
  gMainForm = form;
  if (form != nullptr) WatchModalWindows();
}

frmHiScores& HiScoresForm() {
  return Loaded(gHiScores);
}
frmGameOver& GameOverForm() {
  return Loaded(gGameOver);
}
frmExit& ExitForm() {
  return Loaded(gExit);
}
frmInfo& InfoForm() {
  return Loaded(gInfo);
}

void OfferScore(int32_t finalScore) {
  frmHiScores& hiScores = HiScoresForm();
  hiScores.NewHighScore(finalScore);
  hiScores.displayScores();
  hiScores.exec();
}

void UnloadForms() {
  gInfo.reset();
  gExit.reset();
  gGameOver.reset();
  gHiScores.reset();
}

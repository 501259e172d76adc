#include "ui/Forms.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

#include "scores/frmHiScores.h"
#include "ui/frmBirds_Main.h"
#include "ui/frmExit.h"
#include "ui/frmGameOver.h"
#include "ui/frmInfo.h"

namespace {

// The program's windows, as the window toolkit keeps its loaded forms: one of each.
// Cleared by itself when the main window goes, so no one reaches a window that has ended.
QPointer<frmBirds_Main> gMainForm;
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

template <typename Form>
Form& Loaded(std::unique_ptr<Form>& form) {
  if (!form) {
    WatchApplicationEnd();
    form = std::make_unique<Form>(nullptr);
  }
  return *form;
}

}  // namespace

frmBirds_Main* MainForm() {
  return gMainForm;
}
void SetMainForm(frmBirds_Main* form) {
  gMainForm = form;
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

void UnloadForms() {
  gInfo.reset();
  gExit.reset();
  gGameOver.reset();
  gHiScores.reset();
}

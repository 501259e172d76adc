// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's handlers on its layout: every control reaches the handler that its event
// names, and nothing else.

#include "game/frmBirds_Main.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QToolBar>
#include <memory>
#include <utility>

#include "platform/PictureBox.h"

namespace {

TEST(MainWindowHandlers, EveryControlIsConnectedToItsHandler) {
  const auto form = std::make_unique<frmBirds_Main>();
  // disconnect() is true only for a connection that existed.
  EXPECT_TRUE(QObject::disconnect(form->controls().Toolbar, &QToolBar::actionTriggered, form.get(),
                                  &frmBirds_Main::Toolbar_ButtonClick));
  EXPECT_TRUE(QObject::disconnect(&form->tmrGame, &QTimer::timeout, form.get(),
                                  &frmBirds_Main::tmrGame_Timer));
  EXPECT_TRUE(QObject::disconnect(form->picScreen, &PictureBox::MouseDown, form.get(),
                                  &frmBirds_Main::picScreen_MouseDown));
  const std::pair<QAction*, void (frmBirds_Main::*)()> menus[] = {
      {form->controls().mnuGo, &frmBirds_Main::mnuGo_Click},
      {form->controls().mnuPause, &frmBirds_Main::mnuPause_Click},
      {form->controls().mnuStop, &frmBirds_Main::mnuStop_Click},
      {form->controls().mnuHiScores, &frmBirds_Main::mnuHiScores_Click},
      {form->controls().mnuExit, &frmBirds_Main::mnuExit_Click},
      {form->controls().mnuIncreseSpeed, &frmBirds_Main::mnuIncreseSpeed_Click},
      {form->controls().mnuDecreaseSpeed, &frmBirds_Main::mnuDecreaseSpeed_Click},
      {form->controls().mnuSound, &frmBirds_Main::mnuSound_Click},
      {form->controls().mnuAbout, &frmBirds_Main::mnuAbout_Click},
  };
  for (const auto& [item, handler] : menus) {
    SCOPED_TRACE(item->text().toStdString());
    EXPECT_TRUE(QObject::disconnect(item, &QAction::triggered, form.get(), handler));
  }
  // The toolbar's commands go through actionTriggered alone: no button is wired to anything
  // else, least of all to toggled, which the program's own refresh emits.
  for (QAction* button : form->controls().Buttons)
    EXPECT_FALSE(QObject::disconnect(button, nullptr, form.get(), nullptr))
        << button->objectName().toStdString();
}

}  // namespace

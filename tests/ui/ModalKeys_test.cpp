// SPDX-License-Identifier: GPL-3.0-or-later
// The keys go back to the main window once the last of the game's modal windows has closed, and
// not before: a window that opens the next one at once keeps the keys with the next.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include "platform/ProgramFolder.h"
#include "platform/toolkit.h"
#include "scores/frmHiScores.h"
#include "support/ModalDriver.h"
#include "ui/Forms.h"
#include "ui/frmBirds_MainLayout.h"
#include "ui/frmExit.h"
#include "ui/frmGameOver.h"
#include "ui/frmInfo.h"

namespace {

void Press(QWidget* window, Qt::Key key) {
  QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, key);
}

// One way through the game's modal windows: how it starts (returning once every window it opened
// has closed) and what the player does in each window that comes up, in order.
struct ModalPath {
  const char* name;
  std::function<void()> open;
  std::vector<std::function<void(QWidget*)>> steps;
};

class ModalKeys : public ::testing::TestWithParam<ModalPath> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    savedFolder = toolkit::ProgramFolder();
    toolkit::SetProgramFolder(folder.path().toStdString());
    main = std::make_unique<frmBirds_MainLayout>();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  }
  void TearDown() override {
    UnloadForms();
    main.reset();
    toolkit::SetProgramFolder(savedFolder);
  }

  // Plays the steps one modal window after the other, noting which window had the keys in each.
  void Drive(const std::vector<std::function<void(QWidget*)>>& steps, size_t index) {
    if (index == steps.size()) return;
    WhenModal([this, &steps, index](QWidget* window) {
      activeInStep.push_back(QTest::qWaitForWindowActive(window, 1000));
      Drive(steps, index + 1);
      steps[index](window);
    });
  }

  QTemporaryDir folder;
  std::string savedFolder;
  std::unique_ptr<frmBirds_MainLayout> main;
  std::vector<bool> activeInStep;
};

TEST_P(ModalKeys, MainWindowTakesTheKeysOnlyAfterTheLastWindowCloses) {
  const ModalPath& path = GetParam();
  Drive(path.steps, 0);
  path.open();
  ASSERT_EQ(activeInStep.size(), path.steps.size()) << "not every window of the path came up";
  for (size_t step = 0; step < activeInStep.size(); ++step)
    EXPECT_TRUE(activeInStep[step]) << "window " << step + 1 << " did not have the keys";
  EXPECT_TRUE(
      QTest::qWaitFor([this]() { return QApplication::activeWindow() == main.get(); }, 2000))
      << "the main window is not active";
  EXPECT_EQ(QGuiApplication::focusWindow(), main->windowHandle());
}

const auto kEscape = [](QWidget* window) { Press(window, Qt::Key_Escape); };

INSTANTIATE_TEST_SUITE_P(
    Table, ModalKeys,
    ::testing::Values(ModalPath{"infoWindow", [] { InfoForm().exec(); }, {kEscape}},
                      ModalPath{"exitWindowAnsweredNo", [] { ExitForm().exec(); }, {[](QWidget*) {
                                  QTest::mouseClick(ExitForm().controls().cmdStay, Qt::LeftButton);
                                }}},
                      ModalPath{"highScores",
                                [] {
                                  HiScoresForm().LoadScores();
                                  HiScoresForm().exec();
                                },
                                {kEscape}},
                      ModalPath{"messageBox",
                                [] { toolkit::MsgBox(QStringLiteral("A message")); },
                                {[](QWidget* box) { Press(box, Qt::Key_Return); }}},
                      // The game-over window leads to the name box and then the high scores.
                      ModalPath{
                          "gameOverNameBoxAndHighScores",
                          [] {
                            HiScoresForm().LoadScores();
                            GameOverForm().SetScoreReader([] { return int32_t{500}; });
                            GameOverForm().exec();
                          },
                          {[](QWidget*) {
                             QTest::mouseClick(GameOverForm().controls().cmdClose, Qt::LeftButton);
                           },
                           [](QWidget* box) {
                             qobject_cast<QInputDialog*>(box)->setTextValue(QStringLiteral("Keys"));
                             Press(box, Qt::Key_Return);
                           },
                           kEscape}}),
    [](const ::testing::TestParamInfo<ModalPath>& param) { return std::string(param.param.name); });

}  // namespace

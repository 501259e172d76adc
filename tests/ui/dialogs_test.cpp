// SPDX-License-Identifier: GPL-3.0-or-later
// The game-over, exit and info windows: their layouts in twips, their keys, their close boxes and
// what their buttons and links do.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "BuildSettings.h"
#include "platform/ProgramFolder.h"
#include "scores/frmHiScores.h"
#include "support/MessageBoxes.h"
#include "support/ModalDriver.h"
#include "ui/Forms.h"
#include "ui/frmBirds_MainLayout.h"
#include "ui/frmExit.h"
#include "ui/frmGameOver.h"
#include "ui/frmInfo.h"

namespace {

// Hides the high-score window whenever it shows, counting its showings, so that a path that opens
// it by mistake is seen instead of hanging the test.
class HiScoresWatch {
 public:
  HiScoresWatch() {
    mTimer.setInterval(5);
    QObject::connect(&mTimer, &QTimer::timeout, [this]() {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<frmHiScores*>(window) && window->isVisible()) {
          ++shown;
          window->hide();
        }
    });
    mTimer.start();
  }
  int shown = 0;

 private:
  QTimer mTimer;
};

// Sends a key where a player's key goes: to the widget with the focus.
void PressKey(QWidget* window, Qt::Key key) {
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  QTest::keyClick(target, key);
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    savedFolder = toolkit::ProgramFolder();
    toolkit::SetProgramFolder(folder.path().toStdString());
  }
  void TearDown() override {
    UnloadForms();
    toolkit::SetProgramFolder(savedFolder);
  }

  QTemporaryDir folder;  // scores.dat of these tests goes here
  std::string savedFolder;
  int32_t gameScore = 0;
  MessageBoxes messages;
};

// --- Layouts ---

QSize Twips(const QWidget* w, double width, double height) {
  return QSize(static_cast<int>(std::nearbyint(width * w->logicalDpiX() / 1440.0)),
               static_cast<int>(std::nearbyint(height * w->logicalDpiY() / 1440.0)));
}

// A dialog's picture shows at its own size, or, at a density too low for that, scaled into its
// designed box with its proportions kept.
void ExpectPicture(const QLabel* box, QSize picture, double widthTwips, double heightTwips) {
  const QSize shown = box->pixmap().size();
  if (box->logicalDpiY() >= 96) {
    EXPECT_EQ(shown, picture) << box->objectName().toStdString();
  } else {
    EXPECT_EQ(shown, picture.scaled(Twips(box, widthTwips, heightTwips), Qt::KeepAspectRatio));
  }
  EXPECT_EQ(box->size(), shown);
}

// The next control that the Tab key reaches.
const QWidget* NextTabStop(const QWidget* from) {
  const QWidget* next = from->nextInFocusChain();
  while (next != from && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  return next;
}

// Every control lies inside the client area and no two of them overlap, but for the one pixel
// by which some designed boxes reach into the next (12 twips, which rounds to a pixel).
void ExpectTidyLayout(const QDialog& dialog) {
  const QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_FALSE(controls.isEmpty());
  for (qsizetype i = 0; i < controls.size(); ++i) {
    const QWidget* a = controls[i];
    EXPECT_TRUE(dialog.rect().contains(a->geometry())) << a->objectName().toStdString();
    for (qsizetype j = i + 1; j < controls.size(); ++j)
      EXPECT_LE(std::min((a->geometry() & controls[j]->geometry()).height(),
                         (a->geometry() & controls[j]->geometry()).width()),
                1)
          << a->objectName().toStdString() << " and " << controls[j]->objectName().toStdString();
  }
}

// A one-line caption must not be cut off by its box.
void ExpectTextFits(const QLabel* label) {
  const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
  EXPECT_LE(needed, label->contentsRect().width()) << label->text().toStdString();
}

void ExpectFixedDialog(const QDialog& dialog, const QSize& client, const char* caption) {
  EXPECT_EQ(dialog.windowTitle(), caption);
  EXPECT_EQ(dialog.size(), client);
  EXPECT_EQ(dialog.minimumSize(), client);
  EXPECT_EQ(dialog.maximumSize(), client);
  EXPECT_FALSE(dialog.windowIcon().isNull());
  const Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
  EXPECT_EQ(dialog.parentWidget(), nullptr);
}

TEST_F(DialogTest, WindowsAreMadeOnceAndKeptUntilUnloaded) {
  frmGameOver* gameOver = &GameOverForm();
  EXPECT_EQ(&GameOverForm(), gameOver);
  EXPECT_EQ(&ExitForm(), &ExitForm());
  EXPECT_EQ(&InfoForm(), &InfoForm());
  EXPECT_EQ(&HiScoresForm(), &HiScoresForm());
  GameOverForm().show();
  GameOverForm().hide();
  EXPECT_EQ(&GameOverForm(), gameOver) << "hiding keeps the window";
}

TEST_F(DialogTest, GameOverLayout) {
  frmGameOver& form = GameOverForm();
  ExpectFixedDialog(form, Twips(&form, 4644, 4224), "Game Over!");
  ExpectPicture(form.controls().Bird1, QSize(90, 94), 1080, 1128);
  EXPECT_EQ(form.controls().cmdClose->text(), "Close");
  EXPECT_FALSE(form.controls().cmdClose->isDefault());
  EXPECT_FALSE(form.controls().cmdClose->autoDefault());
  ExpectTidyLayout(form);
  // The wrapped message must fit its box.
  const QRect needed =
      QFontMetrics(form.controls().Label2->font())
          .boundingRect(form.controls().Label2->contentsRect(), Qt::TextWordWrap | Qt::AlignHCenter,
                        form.controls().Label2->text());
  EXPECT_LE(needed.height(), form.controls().Label2->height());
}

TEST_F(DialogTest, ExitLayout) {
  frmExit& form = ExitForm();
  ExpectFixedDialog(form, Twips(&form, 4332, 2784), "Exit Game?!");
  ExpectPicture(form.controls().Bird1, QSize(126, 78), 1512, 936);
  ExpectTextFits(form.controls().lblSure);
  EXPECT_EQ(form.controls().cmdExit->text(), "Yes!");
  EXPECT_EQ(form.controls().cmdStay->text(), "No!");
  EXPECT_TRUE(form.controls().cmdExit->isDefault());
  EXPECT_LT(form.controls().cmdExit->x(), form.controls().cmdStay->x()) << "Yes! on the left";
  EXPECT_EQ(form.controls().cmdExit->y(), form.controls().cmdStay->y());
  // The tab order: the picture, "Yes!", "No!".
  EXPECT_NE(form.controls().Bird1->focusPolicy() & Qt::TabFocus, 0);
  EXPECT_EQ(NextTabStop(form.controls().Bird1), form.controls().cmdExit);
  EXPECT_EQ(NextTabStop(form.controls().cmdExit), form.controls().cmdStay);
  EXPECT_EQ(NextTabStop(form.controls().cmdStay), form.controls().Bird1);
  ExpectTidyLayout(form);
}

TEST_F(DialogTest, InfoLayoutAndCaptions) {
  frmInfo& form = InfoForm();
  ExpectFixedDialog(form, Twips(&form, 5436, 5916), "About The Quelpy Bird Game!");
  ExpectPicture(form.controls().picLogo, QSize(280, 143), 3360, 1716);
  EXPECT_EQ(form.controls().cmdClose->text(), "Close");
  EXPECT_TRUE(form.controls().cmdClose->isDefault());
  // Both links show the pointing hand.
  EXPECT_EQ(form.controls().picLogo->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(form.controls().lblEmail->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(form.controls().lblEmail->cursor().pixmap().size(), QSize(32, 32));

  // The version and the address are filled in when the window is first shown.
  EXPECT_EQ(form.controls().lblVersion->text(), "Ver:");
  EXPECT_EQ(form.controls().lblEmail->text(), "Email:");
  form.show();
  EXPECT_EQ(form.controls().lblVersion->text(), "Version 1.1.0");
  EXPECT_EQ(form.controls().lblEmail->text(), "Email:" + QStringLiteral(QUELPY_CONTACT_MAIL));
  EXPECT_FALSE(form.controls().lblEmail->text().startsWith("Email: "));
  form.hide();
  form.show();
  EXPECT_EQ(form.controls().lblVersion->text(), "Version 1.1.0") << "every showing looks the same";
  form.hide();

  for (QLabel* label :
       {form.controls().lblTitle, form.controls().lblCode, form.controls().lblDesign,
        form.controls().lblEmail, form.controls().lblVersion, form.controls().lblHurt})
    ExpectTextFits(label);
  ExpectTidyLayout(form);
}

// What each caption of the three windows is designed with; a property left empty is the
// toolkit's default and not checked.
struct CaptionCase {
  const char* name;
  std::function<QLabel*()> label;
  std::optional<const char*> text = std::nullopt;
  std::optional<double> pointSize = std::nullopt;
  bool bold = false;
  bool underline = false;
  bool wordWrap = false;
  Qt::Alignment alignment = {};
  std::optional<QColor> colour = std::nullopt;
};

TEST_F(DialogTest, CaptionsHaveTheirDesignedTextsAndFonts) {
  const QColor darkRed(128, 0, 0);
  const CaptionCase cases[] = {
      {.name = "Label2",
       .label = [] { return GameOverForm().controls().Label2; },
       .text = "You were too slow, and the Quelpy Birds have conquered the world!\r\n",
       .pointSize = 13.8,
       .bold = true,
       .wordWrap = true,
       .alignment = Qt::AlignHCenter},
      {.name = "lblSure",
       .label = [] { return ExitForm().controls().lblSure; },
       .text = "Are you quite sure?",
       .pointSize = 13.8,
       .bold = true,
       .alignment = Qt::AlignHCenter},
      {.name = "lblTitle",
       .label = [] { return InfoForm().controls().lblTitle; },
       .text = "The Quelpy Bird Game!",
       .pointSize = 12.0,
       .bold = true},
      {.name = "lblMission",
       .label = [] { return InfoForm().controls().lblMission; },
       .text = "Your Mission: Destroy as many Quelpy Birds as you can. Those birds are Evil! They "
               "steal babies!",
       .pointSize = 9.6,
       .wordWrap = true,
       .colour = darkRed},
      {.name = "lblCode", .label = [] { return InfoForm().controls().lblCode; }, .pointSize = 9.6},
      {.name = "lblDesign",
       .label = [] { return InfoForm().controls().lblDesign; },
       .pointSize = 9.6},
      {.name = "lblEmail",
       .label = [] { return InfoForm().controls().lblEmail; },
       .pointSize = 9.6,
       .underline = true,
       .colour = QColor(Qt::black)},
      {.name = "lblHurt",
       .label = [] { return InfoForm().controls().lblHurt; },
       .text = "No birds were hurt during the creation of this game",
       .colour = darkRed},
      {.name = "lblVersion",
       .label = [] { return InfoForm().controls().lblVersion; },
       .alignment = Qt::AlignLeft,
       .colour = QColor(128, 128, 128)},
  };
  for (const CaptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QLabel* label = c.label();
    if (c.text) {
      EXPECT_EQ(label->text(), QString::fromUtf8(*c.text));
    }
    if (c.pointSize) {
      EXPECT_DOUBLE_EQ(label->font().pointSizeF(), *c.pointSize);
    }
    if (c.bold) {
      EXPECT_TRUE(label->font().bold());
    }
    if (c.underline) {
      EXPECT_TRUE(label->font().underline());
    }
    if (c.wordWrap) {
      EXPECT_TRUE(label->wordWrap());
    }
    if (c.alignment) {
      EXPECT_EQ(label->alignment() & c.alignment, c.alignment);
    }
    if (c.colour) {
      EXPECT_EQ(label->palette().color(QPalette::WindowText), *c.colour);
    }
    // Every caption has something to say.
    EXPECT_FALSE(label->text().isEmpty());
  }
}

// --- The game-over window ---

TEST_F(DialogTest, GameOverEscapeDoesNothingAndEnterWaitsForTheFocus) {
  frmGameOver& form = GameOverForm();
  HiScoresWatch watch;
  bool upAfterEscape = false;
  bool upAfterEnter = false;
  bool startsAtPicture = false;
  WhenModal([&](QWidget* window) {
    startsAtPicture = window->focusWidget() == form.controls().Bird1;
    PressKey(window, Qt::Key_Escape);
    upAfterEscape = window->isVisible();
    PressKey(window, Qt::Key_Return);
    PressKey(window, Qt::Key_Enter);
    upAfterEnter = window->isVisible();
    window->hide();
  });
  form.exec();
  EXPECT_TRUE(startsAtPicture);
  EXPECT_TRUE(upAfterEscape);
  EXPECT_TRUE(upAfterEnter) << "Close is no default button";
  EXPECT_EQ(watch.shown, 0);
}

TEST_F(DialogTest, GameOverCloseBoxClosesWithoutOfferingTheScore) {
  frmGameOver& form = GameOverForm();
  HiScoresWatch watch;
  WhenModal([](QWidget* window) { window->close(); });
  form.exec();
  EXPECT_FALSE(form.isVisible());
  QTest::qWait(20);  // room for a high-score window to show, if one were opened
  EXPECT_EQ(watch.shown, 0);
}

// Plays the Close path: the name box (if asked) gets a name, then the high-score window shows.
struct ClosePath {
  bool askedName = false;
  QString nameBoxTitle;
  bool hiScoresShown = false;
  bool gameOverHiddenFirst = false;
};

void DriveClosePath(frmGameOver& form, ClosePath& seen, const QString& name,
                    const std::function<void()>& whileNameBoxUp,
                    const std::function<void(QPushButton*)>& press) {
  WhenModal([&, name, whileNameBoxUp, press](QWidget*) {
    const std::function<void(QWidget*)> onHiScores = [&seen, &form](QWidget* window) {
      seen.hiScoresShown = qobject_cast<frmHiScores*>(window) != nullptr;
      seen.gameOverHiddenFirst = !form.isVisible();
      window->hide();
    };
    WhenModal([&seen, name, whileNameBoxUp, onHiScores](QWidget* window) {
      if (auto* box = qobject_cast<QInputDialog*>(window)) {
        seen.askedName = true;
        seen.nameBoxTitle = box->windowTitle();
        whileNameBoxUp();
        WhenModal(onHiScores);
        box->setTextValue(name);
        box->accept();
        return;
      }
      onHiScores(window);
    });
    press(form.controls().cmdClose);
  });
  form.exec();
}

TEST_F(DialogTest, GameOverCloseOffersTheScoreAsItWasWhenPressed) {
  HiScoresForm().LoadScores();
  GameOverForm().SetScoreReader([this] { return gameScore; });
  gameScore = 100;
  ClosePath seen;
  // The score is read when Close is pressed, not when the window opens; a tick may reset it
  // while the name box is up, and the offer keeps the copy.
  DriveClosePath(
      GameOverForm(), seen, QStringLiteral("Tester"), [this]() { gameScore = 0; },
      [this](QPushButton* close) {
        gameScore = 4321;
        QTest::mouseClick(close, Qt::LeftButton);
      });
  EXPECT_TRUE(seen.askedName);
  EXPECT_EQ(seen.nameBoxTitle, "New High Score!");
  EXPECT_TRUE(seen.hiScoresShown);
  EXPECT_TRUE(seen.gameOverHiddenFirst);
  EXPECT_FALSE(GameOverForm().isVisible());
  const ScoreEntry& best = HiScoresForm().scoreTable[0];
  EXPECT_EQ(best.entryName, "Tester");
  EXPECT_EQ(best.entryScore, 4321);
  // What the window showed was written into its labels before it opened.
  EXPECT_EQ(HiScoresForm().controls().lblName[0]->text(), "1.Tester");
  EXPECT_EQ(HiScoresForm().controls().lblScore[0]->text(), "4321");
}

TEST_F(DialogTest, GameOverCloseWithALowScoreStillShowsTheTable) {
  HiScoresForm().LoadScores();
  GameOverForm().SetScoreReader([this] { return gameScore; });
  gameScore = 0;
  ClosePath seen;
  DriveClosePath(
      GameOverForm(), seen, QString(), []() {},
      [](QPushButton* close) {
        // Enter presses Close once Close has the focus.
        close->setFocus();
        PressKey(close->window(), Qt::Key_Return);
      });
  EXPECT_FALSE(seen.askedName);
  EXPECT_TRUE(seen.hiScoresShown);
}

// --- The exit window ---

TEST_F(DialogTest, ExitEscapeAndCloseBoxAndNoKeepTheProgramRunning) {
  frmExit& form = ExitForm();
  const std::function<void(QWidget*)> ways[] = {
      [](QWidget* window) { PressKey(window, Qt::Key_Escape); },
      [](QWidget* window) { window->close(); },
      [](QWidget*) { QTest::mouseClick(ExitForm().controls().cmdStay, Qt::LeftButton); },
  };
  for (size_t i = 0; i < std::size(ways); ++i) {
    SCOPED_TRACE(i);
    bool reached = false;
    WhenModal([&, i](QWidget* window) {
      reached = true;
      ways[i](window);
    });
    form.exec();
    EXPECT_TRUE(reached);
    EXPECT_FALSE(form.isVisible());
  }
}

TEST_F(DialogTest, ExitEnterEndsTheProgramWithoutClosingTheMainWindow) {
  // The window without the game: it only has to stay up and keep ticking.
  frmBirds_MainLayout main;
  main.tmrGame.start(20);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  bool focusOnPicture = false;
  QTimer::singleShot(0, []() { ExitForm().exec(); });
  WhenModal([&](QWidget* window) {
    // The offscreen platform leaves the main window active; a player's desktop activates the box.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return;
    focusOnPicture = window->focusWidget() == ExitForm().controls().Bird1;
    PressKey(window, Qt::Key_Return);
  });
  // If "Yes!" failed to end the event loops, the guard ends them with another code.
  QTimer::singleShot(5000, []() { QCoreApplication::exit(99); });
  const int code = QCoreApplication::exec();

  EXPECT_EQ(code, 0);
  EXPECT_FALSE(main.tmrGame.isActive()) << "no tick may run after Yes!";
  EXPECT_TRUE(main.isVisible()) << "the program ends without a close request";
  EXPECT_TRUE(focusOnPicture) << "the picture is first in the tab order";
  ExitForm().hide();
}

// --- The info window ---

// Catches what the window hands to the desktop, so that no real program opens.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  UrlCatcher() {
    for (const char* scheme : {"mailto", "http", "https"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
  }
  ~UrlCatcher() override {
    for (const char* scheme : {"mailto", "http", "https"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

TEST_F(DialogTest, InfoLinksGoToTheDesktopEveryTimeAndTheWindowStays) {
  UrlCatcher catcher;
  frmInfo& form = InfoForm();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  QTest::mouseClick(form.controls().picLogo, Qt::LeftButton);
  QTest::mouseClick(form.controls().lblEmail, Qt::LeftButton);
  QTest::mouseClick(form.controls().lblEmail, Qt::LeftButton);
  QTest::mouseClick(form.controls().lblEmail, Qt::RightButton);  // only a left click is a click
  QTest::mouseClick(form.controls().lblTitle, Qt::LeftButton);   // no link

  ASSERT_EQ(catcher.opened.size(), 3);
  EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral(QUELPY_WEB_PAGE)));
  EXPECT_EQ(catcher.opened[1], QUrl("mailto:" + QStringLiteral(QUELPY_CONTACT_MAIL)));
  EXPECT_EQ(catcher.opened[1].scheme(), "mailto");
  EXPECT_EQ(catcher.opened[1].path(), QStringLiteral(QUELPY_CONTACT_MAIL));
  EXPECT_EQ(catcher.opened[2], catcher.opened[1]);
  EXPECT_TRUE(form.isVisible());
  form.hide();
}

TEST_F(DialogTest, InfoEnterEscapeAndCloseBoxEachEndTheShowing) {
  frmInfo& form = InfoForm();
  const std::function<void(QWidget*)> ways[] = {
      [](QWidget* window) { PressKey(window, Qt::Key_Return); },
      [](QWidget* window) { PressKey(window, Qt::Key_Escape); },
      [](QWidget* window) { window->close(); },
  };
  for (size_t i = 0; i < std::size(ways); ++i) {
    SCOPED_TRACE(i);
    bool reached = false;
    WhenModal([&, i](QWidget* window) {
      reached = true;
      ways[i](window);
    });
    form.exec();
    EXPECT_TRUE(reached);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.controls().lblVersion->text(), "Version 1.1.0");
  }
}

}  // namespace

#include "dialogs_test.moc"

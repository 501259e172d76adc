// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The information window: the maker's logo (a link to the maker's web page), the title, the
// mission, the credits, the contact mail address (a mail link) and the version.

#include <QDialog>

class QLabel;
class QPushButton;

// The window's controls by their designed names.
struct frmInfoControls {
  QLabel* picLogo = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblMission = nullptr;
  QLabel* lblCode = nullptr;
  QLabel* lblDesign = nullptr;
  QLabel* lblEmail = nullptr;
  QPushButton* cmdClose = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblHurt = nullptr;
};

class frmInfo : public QDialog, private frmInfoControls {
  Q_OBJECT
 public:
  explicit frmInfo(QWidget* parent = nullptr);

  // Every control, for reading and for wiring to events; they are the window's own.
  const frmInfoControls& controls() const { return *this; }

  // The build's settings shown here.
  static QString ContactMail();
  static QString WebPage();
  // The version as the build sets it, the major, minor and revision numbers joined by points:
  // "1.1.0".
  static QString VersionNumbers();

  // Sets the version and mail captions; runs at the first showing.
  void Form_Load();

 public slots:
  void lblEmail_Click();
  void picLogo_Click();
  void cmdClose_Click();
  // Escape and the close box press Close.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool mLoaded = false;
};

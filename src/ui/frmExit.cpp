// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmExit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWindow>

#include "art/WindowArt.h"
#include "ui/Forms.h"
#include "ui/WindowLayout.h"
#include "ui/frmBirds_MainLayout.h"

frmExit::frmExit(QWidget* parent) : QDialog(parent, layout::kDialogFlags) {
  setObjectName(QStringLiteral("frmExit"));
  setWindowTitle(QStringLiteral("Exit Game?!"));
  setWindowIcon(layout::GameIcon());
  setFixedSize(layout::TwipsSize(this, 4332, 2784));

  Bird1 = new QLabel(this);
  Bird1->setObjectName(QStringLiteral("Bird1"));
  Bird1->setFocusPolicy(Qt::StrongFocus);  // first in the tab order

  lblSure = new QLabel(QStringLiteral("Are you quite sure?"), this);
  lblSure->setObjectName(QStringLiteral("lblSure"));
  lblSure->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblSure->setFont(layout::SansFont(13.8, true));
  lblSure->setGeometry(layout::TwipsRect(this, 120, 1440, 4092, 612));
  layout::FitCaption(lblSure);
  layout::PlacePicture(Bird1, art::QuitBird(), layout::TwipsRect(this, 960, 120, 1512, 936),
                       lblSure->y());

  cmdExit = new QPushButton(QStringLiteral("Yes!"), this);
  cmdExit->setObjectName(QStringLiteral("cmdExit"));
  cmdExit->setDefault(true);
  cmdExit->setGeometry(layout::TwipsRect(this, 240, 2280, 1812, 372));
  connect(cmdExit, &QPushButton::clicked, this, &frmExit::cmdExit_Click);

  cmdStay = new QPushButton(QStringLiteral("No!"), this);
  cmdStay->setObjectName(QStringLiteral("cmdStay"));
  cmdStay->setGeometry(layout::TwipsRect(this, 2280, 2280, 1812, 372));
  connect(cmdStay, &QPushButton::clicked, this, &frmExit::cmdStay_Click);

  setTabOrder(Bird1, cmdExit);
  setTabOrder(cmdExit, cmdStay);
}

void frmExit::cmdExit_Click() {
  // Ends at once: no close request (the main window refuses every one), no other handler, no
  // further tick. Leaving the event loops lets the sound output finish cleanly.
  if (frmBirds_MainLayout* main = MainForm()) main->tmrGame.stop();
  QCoreApplication::exit(0);
}

void frmExit::cmdStay_Click() {
  hide();
}

void frmExit::reject() {
  cmdStay_Click();
}

void frmExit::showEvent(QShowEvent* event) {
  // A window that belongs to the main window stays out of the task bar.
  frmBirds_MainLayout* main = MainForm();
  if (main && windowHandle() && main->windowHandle())
    windowHandle()->setTransientParent(main->windowHandle());
  // Every showing starts at the picture, so that Enter means "Yes!" even after a click on "No!".
  Bird1->setFocus();
  QDialog::showEvent(event);
}

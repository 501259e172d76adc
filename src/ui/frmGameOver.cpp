// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmGameOver.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <utility>

#include "art/WindowArt.h"
#include "ui/Forms.h"
#include "ui/WindowLayout.h"

frmGameOver::frmGameOver(QWidget* parent) : QDialog(parent, layout::kDialogFlags) {
  setObjectName(QStringLiteral("frmGameOver"));
  setWindowTitle(QStringLiteral("Game Over!"));
  setWindowIcon(layout::GameIcon());
  setFixedSize(layout::TwipsSize(this, 4644, 4224));

  Bird1 = new QLabel(this);
  Bird1->setObjectName(QStringLiteral("Bird1"));
  // A picture box takes the focus first, so that Enter presses nothing until Close has it.
  Bird1->setFocusPolicy(Qt::StrongFocus);

  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setText(
      QStringLiteral("You were too slow, and the Quelpy Birds have conquered the world!\r\n"));
  Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label2->setWordWrap(true);
  Label2->setFont(layout::SansFont(13.8, true));
  Label2->setGeometry(layout::TwipsRect(this, 120, 1560, 4332, 1812));
  layout::PlacePicture(Bird1, art::FinBird(), layout::TwipsRect(this, 1560, 120, 1080, 1128),
                       Label2->y());

  cmdClose = new QPushButton(QStringLiteral("Close"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  // Neither the default nor the cancel button: a stray Enter or Escape must not skip the window.
  cmdClose->setAutoDefault(false);
  cmdClose->setDefault(false);
  cmdClose->setGeometry(layout::TwipsRect(this, 1320, 3600, 2052, 492));
  connect(cmdClose, &QPushButton::clicked, this, &frmGameOver::cmdClose_Click);

  setTabOrder(Bird1, cmdClose);
}

void frmGameOver::SetScoreReader(std::function<int32_t()> reader) {
  mScoreReader = std::move(reader);
}

void frmGameOver::cmdClose_Click() {
  hide();
  // A copy taken now: the name box below runs an event loop, and a later tick may reset the score.
  const int32_t NewScore = mScoreReader();
  OfferScore(NewScore);
}

void frmGameOver::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // No cancel button: Escape would take the close-box path and skip the score offer.
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A button with the focus is pressed by Enter, as everywhere in the game.
      if (focusWidget() == cmdClose) cmdClose->click();
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void frmGameOver::showEvent(QShowEvent* event) {
  // Every showing starts at the picture: Enter presses nothing until the player moves to Close.
  Bird1->setFocus();
  QDialog::showEvent(event);
}

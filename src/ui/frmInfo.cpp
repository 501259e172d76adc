// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frmInfo.h"

#include <QCursor>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

#include "BuildSettings.h"
#include "art/WindowArt.h"
#include "ui/WindowLayout.h"

namespace {

// Builds a fixed-size dialog whose constructor lays out its controls, the version and mail
// captions with short placeholders that are filled in at the first showing. The logo and the mail
// label are plain labels that act as links: the dialog is their event filter and turns a
// left-button release over them into the click handlers, which hand a URL to the desktop. Every
// way of closing ends in one handler that only hides the window, so the same object and its
// captions serve the next showing.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(align | Qt::AlignTop);
  return label;
}

// Changes a copy of the palette and sets it back whole, so the label's other colours stay as they
// were.
void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

const QColor kDarkRed(128, 0, 0);
const QColor kGrey(128, 128, 128);

}  // namespace

QString frmInfo::ContactMail() {
  // QStringLiteral works at compile time, so the build has to define this macro as a quoted string
  // literal.
  return QStringLiteral(QUELPY_CONTACT_MAIL);
}
QString frmInfo::WebPage() {
  return QStringLiteral(QUELPY_WEB_PAGE);
}
QString frmInfo::VersionNumbers() {
  // Each arg() replaces the lowest-numbered marker left, so the order of the calls is the order of
  // the numbers: 2, 0 and 5 give "2.0.5".
  return QStringLiteral("%1.%2.%3")
      .arg(QUELPY_VERSION_MAJOR)
      .arg(QUELPY_VERSION_MINOR)
      .arg(QUELPY_VERSION_REVISION);
}

frmInfo::frmInfo(QWidget* parent) : QDialog(parent, layout::kDialogFlags) {
  setObjectName(QStringLiteral("frmInfo"));
  setWindowTitle(QStringLiteral("About The Quelpy Bird Game!"));
  setWindowIcon(layout::GameIcon());
  setFixedSize(layout::TwipsSize(this, 5436, 5916));

  // PointingHand fills this in through the pointer, so the call has to come before the cursor is
  // built.
  QPoint hotSpot;
  const QImage hand = art::PointingHand(&hotSpot);
  const QCursor pointingHand(QPixmap::fromImage(hand), hotSpot.x(), hotSpot.y());

  picLogo = new QLabel(this);
  picLogo->setObjectName(QStringLiteral("picLogo"));
  picLogo->setCursor(pointingHand);
  picLogo->installEventFilter(this);

  lblTitle = MakeLabel(this, "lblTitle", QStringLiteral("The Quelpy Bird Game!"), Qt::AlignHCenter);
  lblTitle->setFont(layout::SansFont(12, true));
  lblTitle->setGeometry(layout::TwipsRect(this, 120, 2520, 5172, 492));
  // Reads the title's top edge, so the title needs its geometry first; until then y() would be 0.
  layout::PlacePicture(picLogo, art::MakerLogo(), layout::TwipsRect(this, 720, 240, 3360, 1716),
                       lblTitle->y());

  lblMission = MakeLabel(this, "lblMission",
                         QStringLiteral("Your Mission: Destroy as many Quelpy Birds as you can. "
                                        "Those birds are Evil! They steal babies!"),
                         Qt::AlignHCenter);
  lblMission->setWordWrap(true);
  lblMission->setFont(layout::SansFont(9.6));
  SetTextColour(lblMission, kDarkRed);
  lblMission->setGeometry(layout::TwipsRect(this, 120, 3120, 5172, 732));

  lblCode =
      MakeLabel(this, "lblCode", QStringLiteral("Programming: The Quelpy Bird Game developers"),
                Qt::AlignHCenter);
  lblCode->setFont(layout::SansFont(9.6));
  lblCode->setGeometry(layout::TwipsRect(this, 120, 3960, 5172, 252));

  lblDesign = MakeLabel(this, "lblDesign", QStringLiteral("Graphics: drawn in code for this game"),
                        Qt::AlignHCenter);
  lblDesign->setFont(layout::SansFont(9.6));
  lblDesign->setGeometry(layout::TwipsRect(this, 120, 4200, 5172, 252));

  lblEmail = MakeLabel(this, "lblEmail", QStringLiteral("Email:"), Qt::AlignHCenter);
  lblEmail->setFont(layout::SansFont(9.6, false, true));
  SetTextColour(lblEmail, Qt::black);
  lblEmail->setGeometry(layout::TwipsRect(this, 0, 4440, 5412, 252));
  lblEmail->setCursor(pointingHand);
  lblEmail->installEventFilter(this);

  cmdClose = new QPushButton(QStringLiteral("Close"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  cmdClose->setDefault(true);
  cmdClose->setGeometry(layout::TwipsRect(this, 3960, 5040, 1332, 372));
  connect(cmdClose, &QPushButton::clicked, this, &frmInfo::cmdClose_Click);

  lblVersion = MakeLabel(this, "lblVersion", QStringLiteral("Ver:"), Qt::AlignLeft);
  SetTextColour(lblVersion, kGrey);
  lblVersion->setGeometry(layout::TwipsRect(this, 120, 5160, 3252, 252));

  lblHurt = MakeLabel(this, "lblHurt",
                      QStringLiteral("No birds were hurt during the creation of this game"),
                      Qt::AlignHCenter);
  SetTextColour(lblHurt, kDarkRed);
  lblHurt->setGeometry(layout::TwipsRect(this, 120, 5520, 5292, 252));

  // lblEmail is left out because its full text arrives only in Form_Load, which fits it there;
  // lblVersion is fitted again there once its text has changed.
  for (QLabel* label : {lblTitle, lblCode, lblDesign, lblVersion, lblHurt})
    layout::FitCaption(label);
}

void frmInfo::Form_Load() {
  // Both captions are set whole, not appended to, so a repeated call gives the same text. Fitting
  // has to follow the new text.
  lblVersion->setText(QStringLiteral("Version ") + VersionNumbers());
  lblEmail->setText(QStringLiteral("Email:") + ContactMail());
  layout::FitCaption(lblEmail);
  layout::FitCaption(lblVersion);
}

void frmInfo::showEvent(QShowEvent* event) {
  // Show events come again after each hide; the flag limits this call to the first one.
  if (!mLoaded) {
    mLoaded = true;
    Form_Load();
  }
  QDialog::showEvent(event);
}

// The desktop opens the links; when it cannot, nothing is reported and the window stays.
void frmInfo::lblEmail_Click() {
  QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + ContactMail()));
}

void frmInfo::picLogo_Click() {
  QDesktopServices::openUrl(QUrl(WebPage()));
}

void frmInfo::cmdClose_Click() {
  hide();
}

// The base version is not called, so rejected() is not emitted.
void frmInfo::reject() {
  cmdClose_Click();
}

bool frmInfo::eventFilter(QObject* watched, QEvent* event) {
  // A click is a left-button release over the control that was pressed.
  if ((watched == picLogo || watched == lblEmail) && event->type() == QEvent::MouseButtonRelease) {
    // The casts hold because the event type was checked above and both watched controls are
    // labels.
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* control = static_cast<QWidget*>(watched);
    // Qt sends the release to the pressed control even when the pointer has left it. The position
    // is relative to that control: on a label 100 wide, a release at x = 120 is no click.
    if (mouse->button() == Qt::LeftButton &&
        control->rect().contains(mouse->position().toPoint())) {
      if (watched == picLogo)
        picLogo_Click();
      else
        lblEmail_Click();
      // Ends the event here, before the label's own handling; other events go on to the base
      // class.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

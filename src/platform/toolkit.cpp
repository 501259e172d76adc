// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/toolkit.h"

#include <QMessageBox>

#include "platform/AppTitle.h"

namespace toolkit {
namespace {

// Messages go to one shared hook if set, otherwise to a modal box.
MsgBoxHook& msgBoxHook() {
  static MsgBoxHook hook;
  return hook;
}

}  // namespace

void MsgBox(const QString& text, int style) {
  const QString caption = AppTitle();
  if (msgBoxHook()) {
    msgBoxHook()(text, style, caption);
    return;
  }
  QMessageBox box;
  box.setWindowTitle(caption);
  box.setText(text);
  // Otherwise Qt may guess that text with tags is rich text.
  box.setTextFormat(Qt::PlainText);
  box.setStandardButtons(QMessageBox::Ok);
  // 48 includes the bit of 16, so the whole value is compared, and first: 16 & 48 gives 16, which
  // falls through to critical.
  if ((style & vbExclamation) == vbExclamation)
    box.setIcon(QMessageBox::Warning);
  else if (style & vbCritical)
    box.setIcon(QMessageBox::Critical);
  box.exec();
}

void SetMsgBoxHook(MsgBoxHook hook) {
  msgBoxHook() = std::move(hook);
}

}  // namespace toolkit

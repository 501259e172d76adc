#include "platform/toolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace toolkit {
namespace {

std::string& folderOverride() {
  static std::string folder;
  return folder;
}

MsgBoxHook& msgBoxHook() {
  static MsgBoxHook hook;
  return hook;
}

}  // namespace

QString AppTitle() { return QStringLiteral("The Quelpy Bird Game"); }

std::string ProgramFolder() {
  if (!folderOverride().empty()) return folderOverride();
  const QString exeDir = QCoreApplication::applicationDirPath();
  // A run from the build folder has the pictures beside the executable; an installed game finds
  // them under the data folder of its prefix (bin/../share/quelpy-bird-game).
  if (QFileInfo(exeDir + QStringLiteral("/Graphics")).isDir()) return exeDir.toStdString();
  const QString installed =
      QDir::cleanPath(exeDir + QStringLiteral("/../") + QStringLiteral(QUELPY_DATA_SUBDIR));
  if (QFileInfo(installed + QStringLiteral("/Graphics")).isDir()) return installed.toStdString();
  return exeDir.toStdString();
}

void SetProgramFolder(const std::string& folder) { folderOverride() = folder; }

std::string ProgramPath(std::string_view backslashName) {
  std::string path = ProgramFolder();
  for (char c : backslashName) path += (c == '\\') ? '/' : c;
  return path;
}

void MsgBox(const QString& text, int style, const QString& caption) {
  if (msgBoxHook()) {
    msgBoxHook()(text, style, caption);
    return;
  }
  QMessageBox box;
  box.setWindowTitle(caption);
  box.setText(text);
  box.setTextFormat(Qt::PlainText);
  box.setStandardButtons(QMessageBox::Ok);
  if ((style & vbExclamation) == vbExclamation)
    box.setIcon(QMessageBox::Warning);
  else if (style & vbCritical)
    box.setIcon(QMessageBox::Critical);
  box.exec();
}

void SetMsgBoxHook(MsgBoxHook hook) { msgBoxHook() = std::move(hook); }

}  // namespace toolkit

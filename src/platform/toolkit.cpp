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

// The installed data folder of this executable's prefix (bin/../share/quelpy-bird-game), when
// the executable has no pictures beside it and that folder has them; otherwise empty.
QString InstalledFolder() {
  const QString exeDir = QCoreApplication::applicationDirPath();
  if (QFileInfo(exeDir + QStringLiteral("/Graphics")).isDir()) return {};
  const QString installed =
      QDir::cleanPath(exeDir + QStringLiteral("/../") + QStringLiteral(QUELPY_DATA_SUBDIR));
  if (QFileInfo(installed + QStringLiteral("/Graphics")).isDir()) return installed;
  return {};
}

}  // namespace

QString AppTitle() {
  return QStringLiteral("The Quelpy Bird Game");
}

// A run from the build folder has the pictures beside the executable; an installed game finds
// them under the data folder of its prefix.
std::string ProgramFolder() {
  if (!folderOverride().empty()) return folderOverride();
  const QString installed = InstalledFolder();
  if (!installed.isEmpty()) return installed.toStdString();
  return QCoreApplication::applicationDirPath().toStdString();
}

bool RunsInstalled() {
  return folderOverride().empty() && !InstalledFolder().isEmpty();
}

void SetProgramFolder(const std::string& folder) {
  folderOverride() = folder;
}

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

void SetMsgBoxHook(MsgBoxHook hook) {
  msgBoxHook() = std::move(hook);
}

}  // namespace toolkit

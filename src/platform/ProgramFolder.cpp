// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace toolkit {
namespace {

std::string& folderOverride() {
  static std::string folder;
  return folder;
}

// The installed data folder of this executable's prefix (bin/../share/quelpy-bird-game), when
// the executable has no pictures beside it and that folder has them; otherwise empty.
QString installedFolder() {
  const QString exeDir = QCoreApplication::applicationDirPath();
  if (QFileInfo(exeDir + QStringLiteral("/Graphics")).isDir()) return {};
  const QString installed =
      QDir::cleanPath(exeDir + QStringLiteral("/../") + QStringLiteral(QUELPY_DATA_SUBDIR));
  if (QFileInfo(installed + QStringLiteral("/Graphics")).isDir()) return installed;
  return {};
}

}  // namespace

// A run from the build folder has the pictures beside the executable; an installed game finds
// them under the data folder of its prefix.
std::string ProgramFolder() {
  if (!folderOverride().empty()) return folderOverride();
  const QString installed = installedFolder();
  if (!installed.isEmpty()) return installed.toStdString();
  return QCoreApplication::applicationDirPath().toStdString();
}

bool RunsInstalled() {
  return folderOverride().empty() && !installedFolder().isEmpty();
}

void SetProgramFolder(const std::string& folder) {
  folderOverride() = folder;
}

std::string ProgramPath(std::string_view backslashName) {
  std::string path = ProgramFolder();
  for (char c : backslashName) path += (c == '\\') ? '/' : c;
  return path;
}

}  // namespace toolkit

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether file permissions stop this process from writing. They stop an ordinary user, and root
// too once it has dropped the capability to override them (tools/test.sh does that as root);
// asked of the file system itself, not of the user id.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

inline bool PermissionsApply() {
  static const bool apply = [] {
    QTemporaryDir dir;
    if (!dir.isValid() || ::chmod(QFile::encodeName(dir.path()).constData(), 0500) != 0)
      return false;
    const QByteArray probe = QFile::encodeName(QDir(dir.path()).filePath(QStringLiteral("probe")));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.constData());
    }
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    return fd < 0;
  }();
  return apply;
}

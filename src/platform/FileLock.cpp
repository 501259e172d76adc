// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

// A lock file that is missing is made, readable by all, so that every copy can open it; a lock
// needs no write access.
int openOrCreate(const std::string& path, bool create, RegularFile& file) {
  int result = file.open(path, RegularFile::Access::Read);
  if (result != ENOENT || !create) return result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd >= 0) {
    ::close(fd);
  } else if (errno != EEXIST) {
    return errno;
  }
  return file.open(path, RegularFile::Access::Read);
}

}  // namespace

FileLock::Outcome FileLock::lock(const std::string& path, bool create,
                                 std::chrono::milliseconds wait, int& error) {
  release();
  error = openOrCreate(path, create, mFile);
  if (error != 0) return Outcome::NoFile;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(mFile.descriptor(), LOCK_EX | LOCK_NB) == 0) return Outcome::Held;
    error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      release();
      return (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
                 ? Outcome::Unsupported
                 : Outcome::NoFile;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      release();
      return Outcome::Busy;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

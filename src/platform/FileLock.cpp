// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

// Takes an exclusive flock by polling. Each lock call first drops what the object held, opens a
// descriptor into mFile or mFolder, then hands it to take, which retries without blocking until
// the deadline. The lock belongs to that open descriptor, so closing it unlocks, and take closes
// it on every outcome but Held.
constexpr std::chrono::milliseconds kPollInterval{20};

// A lock file that is missing is made with the mode asked for, not narrowed by the umask, so
// that every user who shares it can open it.
int openOrCreate(const std::string& path, bool create, std::optional<uint32_t> createMode,
                 RegularFile& file) {
  int result = file.open(path, RegularFile::Access::Read);
  if (result != ENOENT || !create) return result;
  const auto mode = static_cast<mode_t>(createMode.value_or(0666));
  // With O_EXCL only the process that really creates the file sets its mode; one that loses the
  // race gets EEXIST and opens the winner's file below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
  if (fd >= 0) {
    // Under umask 022, open alone would turn a requested 0666 into 0644.
    if (createMode) ::fchmod(fd, mode);
    ::close(fd);
  } else if (errno != EEXIST) {
    return errno;
  }
  return file.open(path, RegularFile::Access::Read);
}

}  // namespace

FileLock::~FileLock() {
  release();
}

FileLock::FileLock(FileLock&& other) noexcept
    : mFile(std::move(other.mFile)), mFolder(other.mFolder) {
  // Without this reset both destructors would close the same descriptor number.
  other.mFolder = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    mFile = std::move(other.mFile);
    mFolder = other.mFolder;
    other.mFolder = -1;
  }
  return *this;
}

void FileLock::release() {
  mFile.close();
  if (mFolder >= 0) ::close(mFolder);
  mFolder = -1;
}

FileLock::Outcome FileLock::lock(const std::string& path, bool create,
                                 std::chrono::milliseconds wait, int& error,
                                 std::optional<uint32_t> createMode) {
  release();
  error = openOrCreate(path, create, createMode, mFile);
  if (error != 0) return Outcome::NoFile;
  return take(mFile.descriptor(), wait, error);
}

FileLock::Outcome FileLock::lockFolder(const std::string& folder, std::chrono::milliseconds wait,
                                       int& error) {
  release();
  mFolder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (mFolder < 0) {
    error = errno;
    return Outcome::NoFile;
  }
  return take(mFolder, wait, error);
}

FileLock::Outcome FileLock::take(int fd, std::chrono::milliseconds wait, int& error) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      error = 0;
      return Outcome::Held;
    }
    // Kept before release, whose close may overwrite errno.
    error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      release();
      return (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
                 ? Outcome::Unsupported
                 : Outcome::NoFile;
    }
    // Checked after the attempt, so a zero wait still tries once. A 50 ms wait tries at about 0,
    // 20, 40 and 60 ms, then gives Busy.
    if (std::chrono::steady_clock::now() >= deadline) {
      release();
      return Outcome::Busy;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

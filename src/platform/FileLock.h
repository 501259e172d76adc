// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An advisory lock (flock) on a regular file: every process that locks the same file waits its
// turn. The lock ends with the object, or with the process, however it ends.

#include <chrono>
#include <string>

#include "platform/RegularFile.h"

class FileLock {
 public:
  enum class Outcome {
    Held,
    Busy,         // another holder kept it for the whole wait
    Unsupported,  // the file system has no locks
    NoFile,       // the file cannot be opened (error tells why)
  };

  FileLock() = default;
  ~FileLock() = default;
  FileLock(FileLock&&) noexcept = default;
  FileLock& operator=(FileLock&&) noexcept = default;

  // Opens path (a regular file; created when create is set and it is missing) and takes an
  // exclusive lock, trying again until wait has passed. Holds nothing unless Held is returned.
  Outcome lock(const std::string& path, bool create, std::chrono::milliseconds wait, int& error);
  bool held() const { return mFile.isOpen(); }
  void release() { mFile.close(); }

 private:
  RegularFile mFile;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An advisory lock (flock) on a regular file or on a folder: every process that locks the same
// one waits its turn. The lock ends with the object, or with the process, however it ends.

#include <chrono>
#include <cstdint>
#include <optional>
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
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens path (a regular file, read-only: a lock needs no write access) and takes an exclusive
  // lock, trying again until wait has passed. With create set a missing file is made with
  // createMode exactly, whatever the umask (without a mode: 0666 less the umask, as any new
  // file). Holds nothing unless Held is returned.
  Outcome lock(const std::string& path, bool create, std::chrono::milliseconds wait, int& error,
               std::optional<uint32_t> createMode = std::nullopt);
  // The same on a folder, opened read-only: what a rename inside it swaps is not the folder.
  Outcome lockFolder(const std::string& folder, std::chrono::milliseconds wait, int& error);
  bool held() const { return mFile.isOpen() || mFolder >= 0; }
  void release();

 private:
  Outcome take(int fd, std::chrono::milliseconds wait, int& error);

  RegularFile mFile;
  int mFolder = -1;
};

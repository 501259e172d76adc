#include "scores/ScoresFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/toolkit.h"
#include "scores/ScoresCodec.h"

namespace {

constexpr const char* kFileName = "/scores.dat";
constexpr std::size_t kChunkBytes = 64 * 1024;

ScoresFileError errorFor(const char* doing, const std::string& path, int number) {
  return {std::string(doing) + " \"" + path + "\": " + std::strerror(number), number};
}

bool isWritableFolder(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(folder.c_str(), W_OK) == 0;
}

// write() until every byte is out: a short count is not yet a failure, the next call reports it.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the old file's bytes from offset on to fd; errno tells a failure.
bool copyTail(const std::string& oldPath, off_t offset, int fd, int& failure) {
  const int in = ::open(oldPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    failure = errno;
    return false;
  }
  std::vector<char> chunk(kChunkBytes);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::pread(in, chunk.data(), chunk.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!writeAll(fd, chunk.data(), static_cast<std::size_t>(n))) {
      failure = errno;
      ok = false;
      break;
    }
    offset += n;
  }
  ::close(in);
  return ok;
}

// A new file beside the target. A save removes its temporary file or renames it, so a name is
// taken only by a process that died while saving; the next free number is used then.
int createTemporary(const std::string& path, std::string& tempPath) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

ScoresFileLocation ChooseScoresFileLocation(const std::string& programFolder,
                                            bool programFolderWritable,
                                            const std::string& appDataFolder) {
  const std::string inProgramFolder = programFolder + kFileName;
  if (programFolderWritable) return {inProgramFolder, inProgramFolder};
  if (appDataFolder.empty()) return {inProgramFolder, ""};
  const std::string inAppData = appDataFolder + kFileName;
  struct stat st {};
  const bool inAppDataExists = ::lstat(inAppData.c_str(), &st) == 0;
  return {inAppDataExists ? inAppData : inProgramFolder, inAppData};
}

ScoresFileLocation ScoresFilePaths() {
  const std::string folder = toolkit::ProgramFolder();
  // An installed game keeps its scores in the user's data folder even where its own folder could
  // be written (a prefix in the user's home).
  return ChooseScoresFileLocation(
      folder, !toolkit::RunsInstalled() && isWritableFolder(folder),
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
}

std::optional<ScoresFileError> ReadScoresFile(const std::string& path, ScoresFileContents& out) {
  out = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file, or a folder on the way that is none: the table starts empty.
    if (errno == ENOENT || errno == ENOTDIR) {
      out.missing = true;
      return std::nullopt;
    }
    return errorFor("Could not open", path, errno);
  }
  std::string bytes;
  while (bytes.size() < kMaxScoresFileBytes) {
    const std::size_t have = bytes.size();
    bytes.resize(have + std::min(kChunkBytes, kMaxScoresFileBytes - have));
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) {
      bytes.resize(have);
      continue;
    }
    if (n < 0) {
      const int failure = errno;
      ::close(fd);
      return errorFor("Could not read", path, failure);
    }
    bytes.resize(have + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  // Everything needed is in hand; a failing close of a file opened for reading loses nothing.
  ::close(fd);
  out.bytes = std::move(bytes);
  return std::nullopt;
}

std::optional<ScoresFileError> WriteScoresFile(const std::string& linkOrPath,
                                               std::string_view newBytes) {
  if (linkOrPath.empty()) {
    return ScoresFileError{"There is no folder where the scores file can be kept", ENOENT};
  }
  // A scores.dat that is a link (to a synced folder, say) is written where it points: the rename
  // replaces that file and keeps the link.
  std::string path = linkOrPath;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec) return errorFor("Could not save", linkOrPath, ec.value());
    path = target.string();
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) return errorFor("Could not create the folder of", path, ec.value());

  struct stat old {};
  const bool hadOld = ::stat(path.c_str(), &old) == 0;
  if (!hadOld && errno != ENOENT) return errorFor("Could not save", path, errno);
  if (hadOld) {
    if (S_ISDIR(old.st_mode)) return errorFor("Could not save", path, EISDIR);
    // The rename would replace a file that its owner made read-only; an in-place write would not.
    if (::access(path.c_str(), W_OK) != 0) return errorFor("Could not save", path, errno);
  }

  std::string tempPath;
  const int fd = createTemporary(path, tempPath);
  if (fd < 0) return errorFor("Could not save", path, errno);
  int failure = 0;
  bool ok = writeAll(fd, newBytes.data(), newBytes.size());
  if (!ok) failure = errno;
  if (ok && hadOld && old.st_size > static_cast<off_t>(newBytes.size())) {
    ok = copyTail(path, static_cast<off_t>(newBytes.size()), fd, failure);
  }
  if (ok && hadOld && ::fchmod(fd, old.st_mode & 07777) != 0) {
    ok = false;
    failure = errno;
  }
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    failure = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ::unlink(tempPath.c_str());
    return errorFor("Could not save", path, failure);
  }
  return std::nullopt;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegularFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// Upper bound for one read, in readUpTo as in copyDataFrom, so memory grows with what is really
// read and not with the limit a caller passes.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr int kMostLinks = 40;  // as the kernel follows them
constexpr int kMostTemporaryNumbers = 100;
// Each attempt is one look followed by one open; only a file replaced between the two uses up
// another attempt.
constexpr int kMostOpenAttempts = 3;

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISCHR(mode)) return FileKind::CharacterDevice;
  if (S_ISBLK(mode)) return FileKind::BlockDevice;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Other;
}

// st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks are 4096
// bytes. A sparse file therefore shows fewer allocatedBytes than size. The mask strips the type
// bits: mode 0100644 leaves 0644.
PathStatus statusOf(const struct stat& st) {
  PathStatus status;
  status.kind = kindOf(st.st_mode);
  status.size = static_cast<int64_t>(st.st_size);
  status.allocatedBytes = static_cast<int64_t>(st.st_blocks) * 512;
  status.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  status.owner = st.st_uid;
  status.group = st.st_gid;
  status.hardLinks = static_cast<uint64_t>(st.st_nlink);
  status.device = static_cast<uint64_t>(st.st_dev);
  status.inode = static_cast<uint64_t>(st.st_ino);
  return status;
}

// A bare name such as "score.dat" has no parent part and gives ".", so the result can always be
// passed to stat or joined with "/".
std::string folderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

// Empty text is refused because all_of is true for an empty range; without this a name ending in a
// dash would pass IsTemporaryName.
bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

PathStatus StatPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    PathStatus missing;
    // The kind stays Missing for every failed look, so callers must test error before they take
    // Missing to mean that nothing is there.
    if (errno != ENOENT) missing.error = errno;
    return missing;
  }
  return statusOf(st);
}

std::string KindName(FileKind kind) {
  switch (kind) {
    case FileKind::Missing:
      return "missing";
    case FileKind::Regular:
      return "a regular file";
    case FileKind::Folder:
      return "a folder";
    case FileKind::Fifo:
      return "a named pipe (FIFO)";
    case FileKind::CharacterDevice:
      return "a character device";
    case FileKind::BlockDevice:
      return "a block device";
    case FileKind::Socket:
      return "a socket";
    case FileKind::Other:
      break;
  }
  return "not a regular file";
}

int KindError(FileKind kind) {
  switch (kind) {
    case FileKind::Missing:
      return ENOENT;
    case FileKind::Regular:
      return 0;
    case FileKind::Folder:
      return EISDIR;
    default:
      return EINVAL;
  }
}

// Walks one link per round with lstat, so each link's owner is checked before its text is used. On
// failure target holds the path reached so far, not the original one. The ownership test covers
// links in the last part only; links among the parent folders are resolved by the kernel.
int FollowLinks(const std::string& path, std::string& target, ForeignLink* foreign) {
  target = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      // A link to nowhere ends at the file it names; what is wrong on the way shows when it is
      // used.
      return (errno == ENOENT || errno == ENOTDIR) ? 0 : errno;
    }
    if (!S_ISLNK(st.st_mode)) return 0;
    if (st.st_uid != ::geteuid()) {
      struct stat folder {};
      // A link of another user still passes when that user owns the folder holding it. If the
      // folder cannot be looked at, the link is refused.
      if (::stat(folderOf(target).c_str(), &folder) != 0 || folder.st_uid != st.st_uid) {
        if (foreign) *foreign = {target, static_cast<uint32_t>(st.st_uid)};
        return EACCES;
      }
    }
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink adds no terminating zero, so the returned length alone marks the end of the text.
    const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size() - 1);
    if (length < 0) return errno;
    const std::string next(buffer.data(), static_cast<std::size_t>(length));
    // A relative link counts from its own folder: /a/b pointing to "c/d" becomes /a/c/d. An
    // absolute one replaces the whole path.
    target = (!next.empty() && next[0] == '/') ? next : folderOf(target) + "/" + next;
  }
  return ELOOP;
}

RegularFile::~RegularFile() {
  if (mFd >= 0) ::close(mFd);
}

// Exactly one object owns a descriptor. The source is set to -1 so that its destructor does not
// close the file that has moved here.
RegularFile::RegularFile(RegularFile&& other) noexcept : mFd(other.mFd) {
  other.mFd = -1;
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (mFd >= 0) ::close(mFd);
    mFd = other.mFd;
    other.mFd = -1;
  }
  return *this;
}

// Looks at the path, opens it, then compares device and inode of both, since the name can change
// hands in between. The descriptor is stored in mFd only after every check has passed; on failure
// the object stays closed. A file that was open before is closed first, and the result of that
// close is dropped.
int RegularFile::open(const std::string& path, Access access, FileKind* kindFound,
                      uint32_t createMode) {
  if (mFd >= 0) close();
  // Never waits (a FIFO swapped in after the look opens at once and is then refused) and never
  // makes a terminal this process's own.
  constexpr int kSafe = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  FileKind seen = FileKind::Missing;
  int result = 0;
  for (int attempt = 0; attempt < kMostOpenAttempts; ++attempt) {
    PathStatus looked;
    int fd = -1;
    if (access == Access::CreateNew) {
      // O_EXCL makes the call fail with EEXIST when the name is taken, even by a dangling link, so
      // no earlier look is needed.
      fd = ::open(path.c_str(), kSafe | O_WRONLY | O_CREAT | O_EXCL,
                  static_cast<mode_t>(createMode & 0777));
      if (fd < 0) {
        result = errno;
        break;
      }
    } else {
      looked = StatPath(path);
      seen = looked.kind;
      if (looked.error != 0) {
        result = looked.error;
        break;
      }
      if (looked.kind != FileKind::Regular) {
        result = KindError(looked.kind);
        break;
      }
      fd = ::open(path.c_str(), kSafe | (access == Access::Read ? O_RDONLY : O_WRONLY));
      if (fd < 0) {
        result = errno;
        break;
      }
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
      result = errno;
      ::close(fd);
      break;
    }
    // The kind of the opened file replaces that of the look, so kindFound reports what was really
    // there.
    seen = kindOf(opened.st_mode);
    if (seen != FileKind::Regular) {
      result = KindError(seen);
      ::close(fd);
      break;
    }
    if (access != Access::CreateNew && (static_cast<uint64_t>(opened.st_dev) != looked.device ||
                                        static_cast<uint64_t>(opened.st_ino) != looked.inode)) {
      // Replaced between the look and the open (another copy's save): look again.
      ::close(fd);
      // Stays the result when the last attempt also finds the file replaced.
      result = EAGAIN;
      continue;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    mFd = fd;
    result = 0;
    break;
  }
  if (kindFound) *kindFound = seen;
  return result;
}

// pread takes its own offset, so every call starts at byte 0 whatever was read before. With max
// 100000, the first round asks for 65536 bytes and the next for at most 34464. After an error, out
// keeps the bytes read until then.
int RegularFile::readUpTo(std::size_t max, std::string& out) const {
  out.clear();
  while (out.size() < max) {
    const std::size_t have = out.size();
    out.resize(have + std::min(kChunkBytes, max - have));
    const ssize_t n = ::pread(mFd, out.data() + have, out.size() - have, static_cast<off_t>(have));
    if (n < 0) {
      out.resize(have);
      if (errno == EINTR) continue;
      return errno;
    }
    // Cuts the buffer back to what arrived, as a read may return less than was asked for.
    out.resize(have + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  return 0;
}

// pwrite may take only part of the bytes; the rest goes on at the advanced offset. After an error,
// some bytes may already be in the file.
int RegularFile::writeAt(std::string_view bytes, int64_t offset) const {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(mFd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return 0;
}

// Skipped holes are not written, so this file must not hold old data there, and a hole at the end
// leaves it short until resize sets the length.
int RegularFile::copyDataFrom(const RegularFile& source, int64_t from, int64_t to) const {
  std::vector<char> chunk(kChunkBytes);
  int64_t offset = from;
  while (offset < to) {
    const off_t data = ::lseek(source.mFd, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) return errno == ENXIO ? 0 : errno;  // ENXIO: nothing but a hole up to the end
    if (data >= to) break;
    const off_t hole = ::lseek(source.mFd, data, SEEK_HOLE);
    if (hole < 0) return errno;
    // The data region may run past to, so it is cut there.
    const int64_t end = std::min<int64_t>(hole, to);
    for (int64_t at = data; at < end;) {
      const auto want = static_cast<std::size_t>(std::min<int64_t>(end - at, kChunkBytes));
      const ssize_t n = ::pread(source.mFd, chunk.data(), want, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return 0;  // the source became shorter while it was copied
      if (const int failure = writeAt({chunk.data(), static_cast<std::size_t>(n)}, at)) {
        return failure;
      }
      at += n;
    }
    offset = end;
  }
  return 0;
}

int RegularFile::resize(int64_t size) const {
  return ::ftruncate(mFd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int RegularFile::keepOwnerOf(const PathStatus& other) const {
  struct stat st {};
  if (::fstat(mFd, &st) != 0) return errno;
  if (st.st_uid == other.owner && st.st_gid == other.group) return 0;
  // An ID of -1 tells fchown to leave that one alone, so a file differing only in group asks for
  // no change of owner. A change of owner can clear the set-ID bits, so keepModeOf belongs after
  // this call.
  const uid_t owner = st.st_uid == other.owner ? static_cast<uid_t>(-1) : other.owner;
  const gid_t group = st.st_gid == other.group ? static_cast<gid_t>(-1) : other.group;
  return ::fchown(mFd, owner, group) == 0 ? 0 : errno;
}

int RegularFile::keepModeOf(const PathStatus& other) const {
  return ::fchmod(mFd, static_cast<mode_t>(other.permissions)) == 0 ? 0 : errno;
}

int RegularFile::sync() const {
  return ::fsync(mFd) == 0 ? 0 : errno;
}

// mFd is cleared before the close, so a failed close is never tried again by the destructor on a
// number that may by then belong to another file. The destructor drops the error; callers who need
// it must call this.
int RegularFile::close() {
  if (mFd < 0) return 0;
  const int fd = mFd;
  mFd = -1;
  return ::close(fd) == 0 ? 0 : errno;
}

int CreateTemporaryBeside(const std::string& path, RegularFile& file, std::string& tempPath,
                          uint32_t mode) {
  // Starting at EEXIST lets the loop begin. Only a taken name moves on to the next number; any
  // other error ends the search at once.
  int result = EEXIST;
  for (int number = 0; number < kMostTemporaryNumbers && result == EEXIST; ++number) {
    tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(number);
    result = file.open(tempPath, RegularFile::Access::CreateNew, nullptr, mode);
  }
  return result;
}

// For "score.dat", the name "score.dat.tmp-812-0" leaves "812-0", digits on both sides of the
// first dash. "812-" and "812-0-1" are refused.
bool IsTemporaryName(std::string_view name, std::string_view fileName) {
  const std::string prefix = std::string(fileName) + ".tmp-";
  if (name.substr(0, prefix.size()) != prefix) return false;
  const std::string_view numbers = name.substr(prefix.size());
  const std::size_t dash = numbers.find('-');
  return dash != std::string_view::npos && allDigits(numbers.substr(0, dash)) &&
         allDigits(numbers.substr(dash + 1));
}

void RemoveTemporaries(const std::string& folder, const std::string& fileName) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  // Names are gathered first and removed after the listing, so the folder does not change while
  // readdir walks it.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryName(entry->d_name, fileName)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
      stale.emplace_back(entry->d_name);
    }
  }
  for (const std::string& name : stale) ::unlinkat(::dirfd(dir), name.c_str(), 0);
  ::closedir(dir);
}

// rename replaces an existing target in one step but works only within one file system, which a
// temporary file beside its target satisfies.
int RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int result = ::fsync(fd) == 0 ? 0 : errno;
  if (result == EINVAL || result == ENOTSUP) result = 0;
  ::close(fd);
  return result;
}

// Creating or removing an entry needs search permission as well as write permission on the folder.
bool CanWriteFolder(const std::string& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool CanWriteFile(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0;
}

// Missing parents are made too, and a folder that already exists counts as success.
int CreateFolders(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return ec.value();
}

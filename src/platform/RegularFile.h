// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files that are opened only when they are regular files. A FIFO, a device, a socket or a folder
// in a file's place, directly or through a link, is never opened: opening a FIFO waits for a
// writer for ever, and a device may be anything. Every call returns 0 or the errno value.

#include <cstdint>
#include <string>
#include <string_view>

enum class FileKind { Missing, Regular, Folder, Fifo, CharacterDevice, BlockDevice, Socket, Other };

// What a path names, looked at through its links.
struct PathStatus {
  FileKind kind = FileKind::Missing;
  int error = 0;  // a failed look other than "no such file"
  int64_t size = 0;
  int64_t allocatedBytes = 0;
  uint32_t permissions = 0;  // the mode's 07777 bits
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t hardLinks = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
};
PathStatus StatPath(const std::string& path);

// "a folder", "a named pipe (FIFO)", "a character device", ... for a message.
std::string KindName(FileKind kind);
// The errno value that stands for a path of this kind where a regular file is wanted.
int KindError(FileKind kind);

// A link that FollowLinks would not follow: someone else's.
struct ForeignLink {
  std::string path;
  uint32_t owner = 0;
};

// The path with every link along its last part followed (relative links from the link's folder);
// the file it ends at need not exist. A link is followed only when it is ours: its owner is this
// process's user or the owner of the folder that holds it, as the kernel's protected links are
// in sticky folders. Anyone who can write a folder could plant a link to a file of ours there.
// 0, EACCES for a link of another user (told in foreign), or ELOOP and the like.
int FollowLinks(const std::string& path, std::string& target, ForeignLink* foreign = nullptr);

class RegularFile {
 public:
  enum class Access { Read, Write, CreateNew };

  RegularFile() = default;
  ~RegularFile();
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Opens path when it names a regular file, and checks that the file opened is the one that was
  // looked at. CreateNew makes a new file (createMode less the umask) and never opens an old one.
  // Another kind gives KindError; kindFound tells it.
  int open(const std::string& path, Access access, FileKind* kindFound = nullptr,
           uint32_t createMode = 0666);
  bool isOpen() const { return mFd >= 0; }
  int descriptor() const { return mFd; }

  // Reads from the first byte on until the end or max bytes.
  int readUpTo(std::size_t max, std::string& out) const;
  int writeAt(std::string_view bytes, int64_t offset) const;
  // Copies the bytes of source between from and to into this file at the same offsets, region by
  // region of data: holes are skipped, so a sparse file's copy stays as sparse.
  int copyDataFrom(const RegularFile& source, int64_t from, int64_t to) const;
  int resize(int64_t size) const;
  // Gives the file the owner, group and permissions of another: EPERM when they cannot be kept.
  int keepOwnerOf(const PathStatus& other) const;
  int keepModeOf(const PathStatus& other) const;
  int sync() const;
  // Closes the file, reporting what the close reports (a write that failed late).
  int close();

 private:
  int mFd = -1;
};

// A new regular file beside path, named path + ".tmp-PID-N", created for writing only with mode
// (less the umask): never wider than what the file will be, as it may hold the same data.
int CreateTemporaryBeside(const std::string& path, RegularFile& file, std::string& tempPath,
                          uint32_t mode = 0666);
// Whether name is such a temporary file's name for a file called fileName.
bool IsTemporaryName(std::string_view name, std::string_view fileName);
// Removes every regular file in folder whose name IsTemporaryName of fileName.
void RemoveTemporaries(const std::string& folder, const std::string& fileName);

int RenameFile(const std::string& from, const std::string& to);
int RemoveFile(const std::string& path);
// Makes a rename in the folder last through a power cut; a file system that cannot sync a folder
// is no failure.
int SyncFolder(const std::string& folder);
// Whether this process may create and remove files in folder, and may write path.
bool CanWriteFolder(const std::string& folder);
bool CanWriteFile(const std::string& path);
int CreateFolders(const std::string& folder);

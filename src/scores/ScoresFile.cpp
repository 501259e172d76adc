// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/ScoresFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"
#include "platform/UserFolders.h"
#include "scores/ScoresCodec.h"

namespace {

constexpr const char* kFileName = "/scores.dat";
constexpr const char* kLockSuffix = ".lock";

ScoresFileError errorFor(const char* doing, const std::string& path, int number) {
  return {std::string(doing) + " \"" + path + "\": " + std::strerror(number), number};
}

// Something other than a regular file in the file's place: say what it is.
ScoresFileError kindErrorFor(const char* doing, const std::string& path, FileKind kind) {
  return {
      std::string(doing) + " \"" + path + "\": it is " + KindName(kind) + ", not a regular file",
      KindError(kind)};
}

std::string folderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

bool isWritableFolder(const std::string& folder) {
  return StatPath(folder).kind == FileKind::Folder && CanWriteFolder(folder);
}

bool isOutOfSpace(int error) {
  return error == ENOSPC || error == EDQUOT;
}

struct ReplaceResult {
  int error = 0;
  bool writeInPlace = false;  // the replace cannot be done, but writing in place may
};

// The new bytes, then the old file's data beyond them, in a temporary file that takes the old
// one's place by rename.
ReplaceResult replaceFile(const std::string& path, std::string_view newBytes,
                          const PathStatus* old) {
  RegularFile temp;
  std::string tempPath;
  if (const int error = CreateTemporaryBeside(path, temp, tempPath)) return {error, false};
  const auto newSize = static_cast<int64_t>(newBytes.size());
  int error = temp.writeAt(newBytes, 0);
  if (error == 0 && old && old->size > newSize) {
    RegularFile source;
    error = source.open(path, RegularFile::Access::Read);
    if (error == 0) error = temp.copyDataFrom(source, newSize, old->size);
    if (error == 0) error = temp.resize(old->size);
  }
  bool ownerKept = true;
  if (error == 0 && old) {
    error = temp.keepOwnerOf(*old);
    ownerKept = error == 0;
    if (error == 0) error = temp.keepModeOf(*old);
  }
  if (error == 0) error = temp.sync();
  if (const int closed = temp.close(); error == 0) error = closed;
  if (error == 0) error = RenameFile(tempPath, path);
  if (error != 0) {
    RemoveFile(tempPath);
    // In place the file keeps its owner, and needs no room beyond what it has.
    const bool fits = old && newSize <= old->size;
    return {error, old && (!ownerKept || (isOutOfSpace(error) && fits))};
  }
  if (const int synced = SyncFolder(folderOf(path))) return {synced, false};
  return {};
}

int writeInPlace(const std::string& path, std::string_view newBytes) {
  RegularFile file;
  if (const int error = file.open(path, RegularFile::Access::Write)) return error;
  int error = file.writeAt(newBytes, 0);
  if (error == 0) error = file.sync();
  if (const int closed = file.close(); error == 0) error = closed;
  return error;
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
  return ChooseScoresFileLocation(folder, !toolkit::RunsInstalled() && isWritableFolder(folder),
                                  userfolders::AppDataFolder());
}

std::optional<ScoresFileError> ReadScoresFile(const std::string& path, ScoresFileContents& out) {
  out = {};
  RegularFile file;
  FileKind kind = FileKind::Missing;
  const int opened = file.open(path, RegularFile::Access::Read, &kind);
  // No file, or a folder on the way that is none: the table starts empty.
  if (opened == ENOENT || opened == ENOTDIR) {
    out.missing = true;
    return std::nullopt;
  }
  if (kind != FileKind::Regular && kind != FileKind::Missing) {
    return kindErrorFor("Could not open", path, kind);
  }
  if (opened != 0) return errorFor("Could not open", path, opened);
  std::string bytes;
  if (const int error = file.readUpTo(kMaxScoresFileBytes, bytes)) {
    return errorFor("Could not read", path, error);
  }
  // Everything needed is in hand; a failing close of a file opened for reading loses nothing.
  file.close();
  out.bytes = std::move(bytes);
  return std::nullopt;
}

std::optional<ScoresFileError> WriteScoresFile(const std::string& linkOrPath,
                                               std::string_view newBytes) {
  if (linkOrPath.empty()) {
    return ScoresFileError{"There is no folder where the scores file can be kept", ENOENT};
  }
  // A scores.dat that is a link (to a synced folder, say) is written where it points: the file
  // there is replaced or written, and the link stays.
  std::string path;
  if (const int error = FollowLinks(linkOrPath, path)) {
    return errorFor("Could not save", linkOrPath, error);
  }
  if (path == linkOrPath) {
    if (const int error = CreateFolders(folderOf(path))) {
      return errorFor("Could not create the folder of", path, error);
    }
  }

  const PathStatus old = StatPath(path);
  if (old.error != 0) return errorFor("Could not save", path, old.error);
  if (old.kind == FileKind::Missing) {
    if (const int error = replaceFile(path, newBytes, nullptr).error) {
      return errorFor("Could not save", path, error);
    }
    return std::nullopt;
  }
  if (old.kind != FileKind::Regular) return kindErrorFor("Could not save", path, old.kind);
  // A file that its owner made read-only is not replaced either.
  if (!CanWriteFile(path)) return errorFor("Could not save", path, errno);

  if (CanWriteFolder(folderOf(path)) && old.hardLinks == 1) {
    const ReplaceResult replaced = replaceFile(path, newBytes, &old);
    if (replaced.error == 0) return std::nullopt;
    if (!replaced.writeInPlace) return errorFor("Could not save", path, replaced.error);
  }
  if (const int error = writeInPlace(path, newBytes)) {
    return errorFor("Could not save", path, error);
  }
  return std::nullopt;
}

ScoresFileLock::ScoresFileLock(const std::string& path) {
  std::string target;
  if (path.empty() || FollowLinks(path, target) != 0) return;
  if (target == path) CreateFolders(folderOf(target));
  int error = 0;
  FileLock::Outcome outcome = mLock.lock(target + kLockSuffix, true, kScoresLockWait, error);
  // A folder where no lock file can be made: the file itself, which is then written in place.
  if (outcome == FileLock::Outcome::NoFile) {
    outcome = mLock.lock(target, false, kScoresLockWait, error);
  }
  if (outcome == FileLock::Outcome::Busy) {
    mFailure = ScoresFileError{"Could not save \"" + target +
                                   "\": another copy of the game kept it locked for " +
                                   std::to_string(kScoresLockWait.count() / 1000) + " seconds",
                               error};
  }
}

void RemoveStaleTemporaries(const std::string& path) {
  std::string target;
  if (path.empty() || FollowLinks(path, target) != 0) return;
  RemoveTemporaries(folderOf(target), std::filesystem::path(target).filename().string());
}

std::optional<ScoreTable> ChangedScoresTable(const std::string& path,
                                             const std::optional<ScoreTable>& known) {
  ScoresFileContents contents;
  if (path.empty() || ReadScoresFile(path, contents) || contents.missing) return std::nullopt;
  const ParsedScores parsed = ParseScores(contents.bytes);
  const bool valid =
      parsed.storedChecksum != 0 && parsed.storedChecksum == ChecksumOf(parsed.table);
  if (!valid || (known && *known == parsed.table)) return std::nullopt;
  return parsed.table;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/ScoresFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/LittleEndian.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"
#include "platform/UserFolders.h"
#include "scores/ScoresCodec.h"

namespace {

constexpr const char* kFileName = "/scores.dat";
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kJournalSuffix = ".journal";
// A journal ends with the length of the table it holds, a hash of it and this mark: a journal
// cut short has no such end.
constexpr std::string_view kJournalMark = "QBJ1";
constexpr std::size_t kJournalTrailerBytes = 8 + 8 + 4;
// The most bytes that one write puts in place without a journal: one page, which a kill never
// cuts in two.
constexpr std::size_t kOnePageBytes = 4096;
// A file made here holds what scores.dat holds: at first it is readable by this user alone.
constexpr uint32_t kOwnerOnly = 0600;

ScoresFileError errorFor(const char* doing, const std::string& path, int number) {
  return {std::string(doing) + " \"" + path + "\": " + std::strerror(number), number};
}

// Something other than a regular file in the file's place: say what it is.
ScoresFileError kindErrorFor(const char* doing, const std::string& path, FileKind kind) {
  return {
      std::string(doing) + " \"" + path + "\": it is " + KindName(kind) + ", not a regular file",
      KindError(kind)};
}

// The file that path names once its links are followed, or why they are not.
std::optional<ScoresFileError> followLinks(const char* doing, const std::string& path,
                                           std::string& target) {
  ForeignLink foreign;
  const int error = FollowLinks(path, target, &foreign);
  if (error == EACCES && !foreign.path.empty()) {
    const std::string which = foreign.path == path ? "it" : "\"" + foreign.path + "\"";
    return ScoresFileError{std::string(doing) + " \"" + path + "\": " + which +
                               " is a link made by another user (" + std::to_string(foreign.owner) +
                               "), which is not followed",
                           error};
  }
  if (error != 0) return errorFor(doing, path, error);
  return std::nullopt;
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

bool isValidTable(std::string_view bytes) {
  const ParsedScores parsed = ParseScores(bytes);
  return parsed.storedChecksum != 0 && parsed.storedChecksum == ChecksumOf(parsed.table);
}

uint64_t hashOf(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

void put64(std::string& out, uint64_t v) {
  littleendian::Put32(out, static_cast<uint32_t>(v & 0xFFFFFFFF));
  littleendian::Put32(out, static_cast<uint32_t>(v >> 32));
}

uint64_t get64(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  return uint64_t{littleendian::Get32(p)} | (uint64_t{littleendian::Get32(p + 4)} << 32);
}

std::string journalOf(std::string_view table) {
  std::string journal(table);
  put64(journal, table.size());
  put64(journal, hashOf(table));
  journal += kJournalMark;
  return journal;
}

// The table a whole journal holds; nothing for one cut short.
std::optional<std::string> tableInJournal(std::string_view journal) {
  if (journal.size() < kJournalTrailerBytes) return std::nullopt;
  const std::size_t size = journal.size() - kJournalTrailerBytes;
  const std::string_view table = journal.substr(0, size);
  const std::string_view trailer = journal.substr(size);
  if (trailer.substr(16) != kJournalMark || get64(trailer) != size ||
      get64(trailer.substr(8)) != hashOf(table)) {
    return std::nullopt;
  }
  return std::string(table);
}

// The journal is a regular file in the folder itself: a link in its place (someone's planted link
// to a file of ours) or anything else is neither written, emptied nor removed.
bool isJournalOrMissing(const std::string& journalPath) {
  struct stat st {};
  if (::lstat(journalPath.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

// Removes the journal, or where it cannot be removed (another user's, in a sticky folder) empties
// it: an empty journal is none.
void discardJournal(const std::string& journalPath) {
  if (!isJournalOrMissing(journalPath) || RemoveFile(journalPath) == 0) return;
  RegularFile journal;
  if (journal.open(journalPath, RegularFile::Access::Write) == 0) journal.resize(0);
}

// The journal, written whole and synced (and its name with it) before the file is touched. It
// gets the file's owner and mode where it can, so that whoever may write the file may finish
// or discard it.
int writeJournal(const std::string& journalPath, std::string_view table, const PathStatus& old) {
  if (!isJournalOrMissing(journalPath)) return EEXIST;
  RegularFile journal;
  int error = journal.open(journalPath, RegularFile::Access::Write);
  if (error == 0) {
    error = journal.resize(0);
  } else if (error == ENOENT) {
    error = journal.open(journalPath, RegularFile::Access::CreateNew, nullptr, kOwnerOnly);
    if (error == 0) {
      journal.keepOwnerOf(old);
      journal.keepModeOf(old);
    }
  }
  if (error == 0) error = journal.writeAt(journalOf(table), 0);
  if (error == 0) error = journal.sync();
  if (const int closed = journal.close(); error == 0) error = closed;
  if (error == 0) error = SyncFolder(folderOf(journalPath));
  return error;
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
  // A new file's mode is the umask's; a replacement's is the old one's, given once it is ours.
  if (const int error = CreateTemporaryBeside(path, temp, tempPath, old ? kOwnerOnly : 0666)) {
    return {error, false};
  }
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

// In place through the journal; without one, only what one write puts down whole.
int writeInPlaceJournaled(const std::string& path, std::string_view newBytes,
                          const PathStatus& old) {
  const std::string journalPath = path + kJournalSuffix;
  if (const int error = writeJournal(journalPath, newBytes, old)) {
    discardJournal(journalPath);
    if (newBytes.size() > kOnePageBytes) return error;
    return writeInPlace(path, newBytes);
  }
  // A write that fails leaves the journal for the next save or start to finish.
  if (const int error = writeInPlace(path, newBytes)) return error;
  discardJournal(journalPath);
  return 0;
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
  // Another user's link is not followed; our own are, by the open.
  std::string target;
  if (auto error = followLinks("Could not open", path, target)) return error;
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
  if (auto error = followLinks("Could not save", linkOrPath, path)) return error;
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
  if (const int error = writeInPlaceJournaled(path, newBytes, old)) {
    return errorFor("Could not save", path, error);
  }
  return std::nullopt;
}

ScoresFileLock::ScoresFileLock(const std::string& path) {
  std::string target;
  if (path.empty() || FollowLinks(path, target) != 0) return;
  if (target == path) CreateFolders(folderOf(target));
  // Only beside a regular file (or the place of one to come): a link to a device or a folder is
  // reported by the save, and nothing is made where it points.
  const PathStatus file = StatPath(target);
  if (file.error != 0 || (file.kind != FileKind::Regular && file.kind != FileKind::Missing)) {
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kScoresLockWait;
  const auto left = [&deadline] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()));
  };
  // The lock file is made as readable as the file (a new file's mode is the umask's then).
  std::optional<uint32_t> mode;
  if (file.kind == FileKind::Regular) mode = file.permissions & 0666;
  int error = 0;
  FileLock::Outcome outcome = mLockFile.lock(target + kLockSuffix, true, left(), error, mode);
  if (outcome != FileLock::Outcome::Busy) {
    int folderError = 0;
    if (mFolder.lockFolder(folderOf(target), left(), folderError) == FileLock::Outcome::Busy) {
      outcome = FileLock::Outcome::Busy;
      error = folderError;
    }
  }
  if (outcome == FileLock::Outcome::Busy) {
    mLockFile.release();
    mFolder.release();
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

void CompleteInterruptedSave(const std::string& path) {
  std::string target;
  if (path.empty() || FollowLinks(path, target) != 0) return;
  const std::string journalPath = target + kJournalSuffix;
  RegularFile journal;
  // None, or something that is not a journal of ours.
  if (!isJournalOrMissing(journalPath) ||
      journal.open(journalPath, RegularFile::Access::Read) != 0) {
    return;
  }
  std::string bytes;
  const int readError = journal.readUpTo(kMaxScoresFileBytes + kJournalTrailerBytes, bytes);
  journal.close();
  if (readError != 0) return;
  if (const std::optional<std::string> table = tableInJournal(bytes)) {
    ScoresFileContents now;
    if (ReadScoresFile(target, now)) return;  // try again when it can be read
    const bool written = now.bytes.compare(0, table->size(), *table) == 0;
    if (!now.missing && !written && !isValidTable(now.bytes)) {
      if (writeInPlace(target, *table) != 0) return;  // the journal waits for the next try
    }
  }
  discardJournal(journalPath);
}

std::optional<ScoreTable> ChangedScoresTable(const std::string& path,
                                             const std::optional<ScoreTable>& known) {
  ScoresFileContents contents;
  if (path.empty() || ReadScoresFile(path, contents) || contents.missing) return std::nullopt;
  const ParsedScores parsed = ParseScores(contents.bytes);
  if (!isValidTable(contents.bytes) || (known && *known == parsed.table)) return std::nullopt;
  return parsed.table;
}

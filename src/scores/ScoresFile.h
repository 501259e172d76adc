// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where scores.dat lives, and reading and writing it with every failure reported.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileLock.h"
#include "scores/ScoreEntry.h"

struct ScoresFileLocation {
  std::string readPath;   // the file LoadScores reads
  std::string writePath;  // the file SaveScores writes; empty when there is no folder for it
};

// scores.dat lives in the program's folder while that folder can be written. An installed game
// or one on a read-only medium keeps it in the user's data folder instead, and reads it from
// there once it exists there, otherwise from the program's folder.
ScoresFileLocation ChooseScoresFileLocation(const std::string& programFolder,
                                            bool programFolderWritable,
                                            const std::string& appDataFolder);
// The location for this run: the program's folder (toolkit::ProgramFolder) and the application's
// data folder (userfolders::AppDataFolder).
ScoresFileLocation ScoresFilePaths();

// A failure of the operating system: what went wrong and its errno value.
struct ScoresFileError {
  std::string description;
  int number = 0;
};

struct ScoresFileContents {
  bool missing = false;  // no such file (an empty table follows)
  std::string bytes;     // at most kMaxScoresFileBytes; the rest of a longer file is never read
};

// Reads the file (opened for reading only, so a read-only file reads as well as any). A missing
// file is not an error; a file that cannot be opened or read is, and its bytes are not used. Only
// a regular file is opened: anything else in its place is reported as what it is.
std::optional<ScoresFileError> ReadScoresFile(const std::string& path, ScoresFileContents& out);

// Writes newBytes over the file from its first byte without shortening it. Where it can, through a
// temporary file beside it (made readable by this user alone until it has the old file's owner
// and mode) that gets the old file's bytes after the new ones (their data only, so a sparse file
// stays sparse), and is synced and renamed over the old one, the folder synced after: the old
// file stays whole until the new one is complete on disk. Where the replace cannot be done or
// would change what the file is (a folder that cannot be written, no room for a copy, an owner
// or group that cannot be kept, other hard links) the file is written in place: the new bytes go
// to a journal beside it first (see CompleteInterruptedSave), so that a save cut short anywhere
// leaves the old table or the new one. Without room or a folder for a journal, only a table
// within one page is written in place (one write, which a kill cannot cut in two). A link is
// written through to the file it names, which is created when it is missing and its folder
// exists; another user's link is not followed (FollowLinks). Anything but a regular file is
// never written or replaced. The first failure is returned; a failed save removes its temporary
// file.
std::optional<ScoresFileError> WriteScoresFile(const std::string& path, std::string_view newBytes);

// How long a save waits for another copy of the game to finish its own.
constexpr std::chrono::milliseconds kScoresLockWait{2000};

// One writer at a time among every copy of the game that shares a scores file: an advisory lock
// on the folder the file is saved in, which a replace never swaps, and on a lock file beside the
// file (its name followed by ".lock", as older copies of the game lock it alone). The lock file
// is made with the file's own mode, so every user who may write the file may open it; a copy
// that cannot open it (something else in its place, another user's file it cannot read) still
// meets the others at the folder. Nothing is locked, and no lock file made, beside anything but
// a regular file, nor through another user's link. Held while the object lives.
class ScoresFileLock {
 public:
  explicit ScoresFileLock(const std::string& path);
  ScoresFileLock(const ScoresFileLock&) = delete;
  ScoresFileLock& operator=(const ScoresFileLock&) = delete;

  // Another copy kept the lock for the whole wait: saves fail with this error. Nothing is reported
  // where the file system has no locks or there is nothing to lock: saving goes on without a
  // lock, still reading the file again just before it writes.
  const std::optional<ScoresFileError>& failure() const { return mFailure; }
  // The lock is held: no other copy is saving.
  bool held() const { return mLockFile.held() || mFolder.held(); }

 private:
  FileLock mLockFile;
  FileLock mFolder;
  std::optional<ScoresFileError> mFailure;
};

// Removes the temporary files that copies killed while saving to path left beside its file. Call
// it only while holding the lock, when no other copy can be saving.
void RemoveStaleTemporaries(const std::string& path);

// Finishes what a save in place that was cut short left: the journal beside the file (its name
// followed by ".journal") holds the new table whole. A file that is a valid table (the old one,
// or one saved since) is kept; one that is not is written over with the journal's table. Then
// the journal goes. A journal cut short itself is only removed. Call it under the lock before
// the file is read.
void CompleteInterruptedSave(const std::string& path);

// The table of the file at path when the file is valid (its checksum matches and is not 0) and
// its table differs from known; nothing otherwise.
std::optional<ScoreTable> ChangedScoresTable(const std::string& path,
                                             const std::optional<ScoreTable>& known);

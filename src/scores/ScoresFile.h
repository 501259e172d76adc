#pragma once
// Where scores.dat lives, and reading and writing it with every failure reported.

#include <optional>
#include <string>
#include <string_view>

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
// data folder (QStandardPaths::AppDataLocation).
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
// file is not an error; a file that cannot be opened or read is, and its bytes are not used.
std::optional<ScoresFileError> ReadScoresFile(const std::string& path, ScoresFileContents& out);

// Writes newBytes over the file from its first byte without shortening it, as an in-place write
// would leave it, but through a temporary file beside it that is renamed over the old one, so the
// old file stays whole until the new one is complete on disk. Every write, the flush, the close
// and the rename are checked; the first failure is returned and the old file is left as it was.
// A path that is a symbolic link is written through to the file it names.
std::optional<ScoresFileError> WriteScoresFile(const std::string& path, std::string_view newBytes);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte-exact score files built by hand, and a fixture that gives every test its own program
// folder and its own user data folder.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ProgramFolder.h"
#include "scores/ScoresCodec.h"
#include "support/MessageBoxes.h"
#include "support/Permissions.h"

namespace fixtures {

inline std::string le16(uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

inline std::string le32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
          static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
}

inline std::string slot(const std::string& name, int32_t score) {
  return le16(static_cast<uint16_t>(name.size())) + name + le32(score);
}

// The file a reset leaves when there was none: 130 bytes, checksum 5110.
inline std::string freshFile() {
  std::string bytes;
  for (int i = 0; i < 10; ++i) bytes += slot("No One", 0);
  return bytes + slot("", 0) + le32(5110);
}

struct Row {
  std::string name;
  int32_t score;
};

// Eleven rows and a checksum summed here, independently of the game's own code.
inline int32_t sumOf(const std::vector<Row>& rows) {
  int64_t sum = 0;
  for (std::size_t i = 0; i < 10 && i < rows.size(); ++i) {
    for (char c : rows[i].name) sum += static_cast<unsigned char>(c);
    sum += rows[i].score;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(sum & 0xFFFFFFFF));
}

inline std::string fileOf(const std::vector<Row>& rows, int32_t checksum) {
  std::string bytes;
  for (const Row& r : rows) bytes += slot(r.name, r.score);
  return bytes + le32(checksum);
}

inline std::string validFileOf(const std::vector<Row>& rows) {
  return fileOf(rows, sumOf(rows));
}

inline std::string namesOf(const ScoreTable& table) {
  std::string out;
  for (const ScoreEntry& e : table) out += e.entryName + " " + std::to_string(e.entryScore) + ", ";
  return out;
}

// The table a valid file holds; a file that is not valid fails the test.
inline ScoreTable validTableIn(const std::string& bytes) {
  const ParsedScores parsed = ParseScores(bytes);
  EXPECT_TRUE(parsed.complete);
  EXPECT_EQ(parsed.storedChecksum, ChecksumOf(parsed.table)) << "a torn file";
  return parsed.table;
}

// A valid table with name bytes above 0x7F ("é", "í") and a negative score in the spare slot;
// its file is 134 bytes, longer than a fresh one.
inline std::vector<Row> sampleRows() {
  return {{"Ann Archer", 900},
          {"Bob the Great", 750},
          {"Jos\xE9 Mar\xED"
           "a",
           600},
          {"Dee Dee", 450},
          {"Eve Online", 300},
          {"Fay", 250},
          {"Gus", 200},
          {"Hal", 100},
          {"Ivy", 50},
          {"Jo", 10},
          {"", -5}};
}

// A valid file followed by bytes of an older, longer one.
inline std::string longFile() {
  return validFileOf(sampleRows()) + "...and an older tail";
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lowers the largest file this process may write, so a write fails part-way with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &mOld);
    mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = mOld;
    limit.rlim_cur = bytes;
    mActive = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &mOld);
    std::signal(SIGXFSZ, mOldHandler);
  }
  bool active() const { return mActive; }

 private:
  rlimit mOld{};
  void (*mOldHandler)(int) = nullptr;
  bool mActive = false;
};

// Whether permissions stop this process from writing (they do not stop root with all its
// capabilities).
inline bool permissionsApply() {
  return PermissionsApply();
}

}  // namespace fixtures

// Each test gets an empty program folder and an empty user data folder of its own (the name of
// the application carries the process id, as ctest runs test programs side by side).
class ScoresFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mFolder.isValid());
    QStandardPaths::setTestModeEnabled(true);
    mOldAppName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("test_scores_") +
                                         QString::number(::getpid()));
    mAppData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_FALSE(mAppData.isEmpty());
    QDir(mAppData).removeRecursively();
    toolkit::SetProgramFolder(mFolder.path().toStdString());
  }

  void TearDown() override {
    // A test that skipped before this SetUp ran has no data folder, and a QDir of an empty path
    // is the working folder, which must never be emptied.
    if (mAppData.isEmpty()) return;
    QDir(mAppData).removeRecursively();
    QFile::remove(mAppData);
    toolkit::SetProgramFolder("");
    QCoreApplication::setApplicationName(mOldAppName);
  }

  std::string folder() const { return mFolder.path().toStdString(); }
  std::string scoresPath() const { return folder() + "/scores.dat"; }
  std::string appDataFolder() const { return mAppData.toStdString(); }
  std::string appDataScoresPath() const { return appDataFolder() + "/scores.dat"; }

  // Files in the program folder other than scores.dat and its lock file (a save leaves no
  // temporary file).
  QStringList strayFiles() const {
    QStringList names = QDir(mFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("scores.dat"));
    names.removeAll(QStringLiteral("scores.dat.lock"));
    return names;
  }

  QTemporaryDir mFolder;
  QString mAppData;
  QString mOldAppName;
  MessageBoxes boxes;
};

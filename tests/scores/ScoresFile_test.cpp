// Where scores.dat lives, and reading and writing it with every failure reported.

#include "scores/ScoresFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "ScoresFixtures.h"
#include "scores/ScoresCodec.h"

using namespace fixtures;

namespace {

using ScoresFileTest = ScoresFolderTest;

}  // namespace

TEST(ScoresFileLocation, ProgramFolderWhileWritableOtherwiseUserDataFolder) {
  QTemporaryDir appData;
  const std::string data = appData.path().toStdString();
  const ScoresFileLocation writable = ChooseScoresFileLocation("/games/birds", true, data);
  EXPECT_EQ(writable.readPath, "/games/birds/scores.dat");
  EXPECT_EQ(writable.writePath, "/games/birds/scores.dat");

  const ScoresFileLocation firstRun = ChooseScoresFileLocation("/games/birds", false, data);
  EXPECT_EQ(firstRun.readPath, "/games/birds/scores.dat");
  EXPECT_EQ(firstRun.writePath, data + "/scores.dat");

  writeFile(data + "/scores.dat", freshFile());
  const ScoresFileLocation later = ChooseScoresFileLocation("/games/birds", false, data);
  EXPECT_EQ(later.readPath, data + "/scores.dat");
  EXPECT_EQ(later.writePath, data + "/scores.dat");

  const ScoresFileLocation nowhere = ChooseScoresFileLocation("/games/birds", false, "");
  EXPECT_EQ(nowhere.readPath, "/games/birds/scores.dat");
  EXPECT_EQ(nowhere.writePath, "");
}

TEST_F(ScoresFileTest, PathsFollowTheProgramFolder) {
  EXPECT_EQ(ScoresFilePaths().readPath, scoresPath());
  EXPECT_EQ(ScoresFilePaths().writePath, scoresPath());
  // A program folder that cannot be written: here a path that is a file, which stops root too.
  const std::string notAFolder = folder() + "/game.bin";
  writeFile(notAFolder, "x");
  toolkit::SetProgramFolder(notAFolder);
  EXPECT_EQ(ScoresFilePaths().readPath, notAFolder + "/scores.dat");
  EXPECT_EQ(ScoresFilePaths().writePath, appDataScoresPath());
}

TEST_F(ScoresFileTest, ReadOnlyFolderIsNotWritten) {
  if (!permissionsApply()) GTEST_SKIP() << "permissions do not stop root";
  ASSERT_EQ(::chmod(folder().c_str(), 0555), 0);
  EXPECT_EQ(ScoresFilePaths().writePath, appDataScoresPath());
  ::chmod(folder().c_str(), 0755);
}

TEST_F(ScoresFileTest, MissingFileIsNoError) {
  ScoresFileContents contents;
  EXPECT_FALSE(ReadScoresFile(scoresPath(), contents));
  EXPECT_TRUE(contents.missing);
  EXPECT_TRUE(contents.bytes.empty());
  // A folder on the way that is a file is as good as missing.
  writeFile(folder() + "/plain", "x");
  EXPECT_FALSE(ReadScoresFile(folder() + "/plain/scores.dat", contents));
  EXPECT_TRUE(contents.missing);
}

TEST_F(ScoresFileTest, ReadOnlyFileReads) {
  writeFile(scoresPath(), freshFile());
  ASSERT_EQ(::chmod(scoresPath().c_str(), 0444), 0);
  ScoresFileContents contents;
  EXPECT_FALSE(ReadScoresFile(scoresPath(), contents));
  EXPECT_FALSE(contents.missing);
  EXPECT_EQ(contents.bytes, freshFile());
}

TEST_F(ScoresFileTest, UnreadableFileIsAnError) {
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(scoresPath())));
  ScoresFileContents contents;
  const auto error = ReadScoresFile(scoresPath(), contents);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, EISDIR);
  EXPECT_NE(error->description.find(scoresPath()), std::string::npos) << error->description;
  EXPECT_FALSE(contents.missing);
}

TEST_F(ScoresFileTest, ReadsNoMoreThanTheLargestTable) {
  writeFile(scoresPath(), std::string(kMaxScoresFileBytes + 100000, '\xFF'));
  ScoresFileContents contents;
  EXPECT_FALSE(ReadScoresFile(scoresPath(), contents));
  EXPECT_EQ(contents.bytes.size(), kMaxScoresFileBytes);
}

TEST_F(ScoresFileTest, WritesOverFromTheFirstByteAndNeverShortens) {
  const std::string longer = validFileOf(sampleRows()) + "tail bytes";
  struct Case {
    std::string old;
    std::string written;
  };
  for (const Case& c : {Case{"", freshFile()}, Case{longer, freshFile()}, Case{freshFile(), longer},
                        Case{"short", freshFile()}}) {
    QFile::remove(QString::fromStdString(scoresPath()));
    if (!c.old.empty()) writeFile(scoresPath(), c.old);
    EXPECT_FALSE(WriteScoresFile(scoresPath(), c.written));
    EXPECT_EQ(readFile(scoresPath()), OverlayBytes(c.written, c.old));
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(u' ').toStdString();
  }
  EXPECT_EQ(readFile(scoresPath()).substr(0, 5), freshFile().substr(0, 5));
}

TEST_F(ScoresFileTest, KeepsTheOldFilesPermissions) {
  writeFile(scoresPath(), freshFile());
  ASSERT_EQ(::chmod(scoresPath().c_str(), 0640), 0);
  EXPECT_FALSE(WriteScoresFile(scoresPath(), validFileOf(sampleRows())));
  struct stat st {};
  ASSERT_EQ(::stat(scoresPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ScoresFileTest, CreatesTheUserDataFolder) {
  EXPECT_FALSE(WriteScoresFile(appDataScoresPath(), freshFile()));
  EXPECT_EQ(readFile(appDataScoresPath()), freshFile());
}

TEST_F(ScoresFileTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  // Each way a save fails gives the errno value and leaves the old file as it was.
  writeFile(scoresPath(), longFile());
  const std::string old = readFile(scoresPath());

  {
    FileSizeLimit limit(64);  // the temporary file fills up after 64 bytes
    ASSERT_TRUE(limit.active());
    const auto error = WriteScoresFile(scoresPath(), freshFile());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number, EFBIG);
  }
  EXPECT_EQ(readFile(scoresPath()), old);
  EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(u' ').toStdString();

  {
    // The tail is copied after the new bytes, so a limit between them fails there.
    FileSizeLimit limit(static_cast<rlim_t>(freshFile().size() + 3));
    ASSERT_TRUE(limit.active());
    const auto error = WriteScoresFile(scoresPath(), freshFile());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number, EFBIG);
  }
  EXPECT_EQ(readFile(scoresPath()), old);
  EXPECT_TRUE(strayFiles().isEmpty());

  if (permissionsApply()) {
    ASSERT_EQ(::chmod(scoresPath().c_str(), 0444), 0);
    const auto error = WriteScoresFile(scoresPath(), freshFile());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number, EACCES);
    EXPECT_EQ(readFile(scoresPath()), old);
  }
}

TEST_F(ScoresFileTest, FailuresOfTheFolderAreReported) {
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(scoresPath())));
  auto error = WriteScoresFile(scoresPath(), freshFile());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, EISDIR);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(scoresPath())).isDir());
  EXPECT_TRUE(strayFiles().isEmpty());

  writeFile(folder() + "/plain", "x");
  error = WriteScoresFile(folder() + "/plain/scores.dat", freshFile());
  ASSERT_TRUE(error);
  EXPECT_GT(error->number, 0);
  EXPECT_EQ(readFile(folder() + "/plain"), "x");

  error = WriteScoresFile("", freshFile());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, ENOENT);
}

TEST_F(ScoresFileTest, LinkIsWrittenThroughAndKept) {
  QTemporaryDir elsewhere;
  const std::string target = elsewhere.path().toStdString() + "/synced.dat";
  writeFile(target, longFile());
  ASSERT_EQ(::symlink(target.c_str(), scoresPath().c_str()), 0);
  EXPECT_FALSE(WriteScoresFile(scoresPath(), freshFile()));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(scoresPath())).isSymLink());
  EXPECT_EQ(readFile(target), OverlayBytes(freshFile(), longFile()));

  // A link to nowhere whose folder exists gets its file made there, and stays a link; one whose
  // folder is missing is reported.
  ASSERT_EQ(::unlink(scoresPath().c_str()), 0);
  ASSERT_EQ(::symlink((target + ".new").c_str(), scoresPath().c_str()), 0);
  EXPECT_FALSE(WriteScoresFile(scoresPath(), freshFile()));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(scoresPath())).isSymLink());
  EXPECT_EQ(readFile(target + ".new"), freshFile());

  ASSERT_EQ(::unlink(scoresPath().c_str()), 0);
  ASSERT_EQ(::symlink((target + ".gone/scores.dat").c_str(), scoresPath().c_str()), 0);
  const auto error = WriteScoresFile(scoresPath(), freshFile());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, ENOENT);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(scoresPath())).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target + ".gone")));
}

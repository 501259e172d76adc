// SPDX-License-Identifier: GPL-3.0-or-later
// Where scores.dat lives, and reading and writing it with every failure reported.

#include "scores/ScoresFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <functional>

#include "ScoresFixtures.h"
#include "platform/FileLock.h"
#include "platform/ProgramFolder.h"
#include "platform/UserFolders.h"
#include "scores/ScoresCodec.h"
#include "support/ScopedEnv.h"

using namespace fixtures;

namespace {

using ScoresFileTest = ScoresFolderTest;

// Makes something other than a regular file at path; false, with the reason, where this system
// does not let the test make it.
struct OddFile {
  const char* what;
  // Gives the expected words and errno value, through KindName and KindError.
  FileKind kind;
  std::function<bool(const std::string& path, std::string& why)> make;
};

// The kinds are made with plain system calls at the path given, whose last part must not exist
// yet. Only the device and the socket fill in why; the others just return false.
std::vector<OddFile> oddFiles() {
  return {
      {"a FIFO", FileKind::Fifo,
       [](const std::string& path, std::string&) { return ::mkfifo(path.c_str(), 0666) == 0; }},
      {"a folder", FileKind::Folder,
       [](const std::string& path, std::string&) { return ::mkdir(path.c_str(), 0755) == 0; }},
      {"a device node", FileKind::CharacterDevice,
       [](const std::string& path, std::string& why) {
         // The null device's numbers: a save that replaced or wrote it would show.
         if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return true;
         why = std::string("mknod: ") + std::strerror(errno);
         return false;
       }},
      {"a socket", FileKind::Socket,
       [](const std::string& path, std::string& why) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // sun_path must also hold the closing NUL, so a path of exactly its size is already too
         // long. The strcpy below relies on this check.
         if (path.size() >= sizeof(address.sun_path)) {
           why = "the path is too long for a socket";
           ::close(fd);
           return false;
         }
         std::strcpy(address.sun_path, path.c_str());
         // bind is what makes the node in the folder, and closing the descriptor does not remove
         // it, so nobody has to listen on it.
         const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
         ::close(fd);
         return bound;
       }},
  };
}

// Follows links, so a link's path gives the status of what it points to. A failure is only
// recorded, and the caller then gets a struct of zeros.
struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

}  // namespace

// Whether the program folder can be written is passed in, so "/games/birds" need not exist. The
// data folder is a real one because the choice depends on whether it already holds a scores.dat.
TEST(ScoresFileLocation, ProgramFolderWhileWritableOtherwiseUserDataFolder) {
  QTemporaryDir appData;
  const std::string data = appData.path().toStdString();
  const ScoresFileLocation writable = ChooseScoresFileLocation("/games/birds", true, data);
  EXPECT_EQ(writable.readPath, "/games/birds/scores.dat");
  EXPECT_EQ(writable.writePath, "/games/birds/scores.dat");

  // Before the first save there is nothing in the data folder, so the table beside the program is
  // read while saves go to the user's own copy.
  const ScoresFileLocation firstRun = ChooseScoresFileLocation("/games/birds", false, data);
  EXPECT_EQ(firstRun.readPath, "/games/birds/scores.dat");
  EXPECT_EQ(firstRun.writePath, data + "/scores.dat");

  // Once the user's copy exists it must be read too; otherwise saved entries would vanish behind
  // the program folder's table at the next start.
  writeFile(data + "/scores.dat", freshFile());
  const ScoresFileLocation later = ChooseScoresFileLocation("/games/birds", false, data);
  EXPECT_EQ(later.readPath, data + "/scores.dat");
  EXPECT_EQ(later.writePath, data + "/scores.dat");

  // An empty data folder means there is none. The empty writePath says that nothing can be saved,
  // while reading still works.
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

TEST_F(ScoresFileTest, WithoutAnyHomeOnlyTheProgramFolderIsUsed) {
  // Never the root's ".local": with HOME unset and no home in the password database, a program
  // folder that cannot be written leaves nowhere to save.
  const ScopedEnv home("HOME", std::nullopt);
  // A relative XDG_DATA_HOME counts as unset, or saves would land wherever the game was started
  // from.
  const ScopedEnv xdg("XDG_DATA_HOME", "relative/share");
  userfolders::SetAccountHomeLookup([] { return std::string(); });
  const std::string notAFolder = folder() + "/game.bin";
  writeFile(notAFolder, "x");
  toolkit::SetProgramFolder(notAFolder);
  const ScoresFileLocation where = ScoresFilePaths();
  // The counterpart: with a home from the account lookup, the same settings do give a place to
  // save. Both results are taken before the lookup is reset and checked afterwards.
  userfolders::SetAccountHomeLookup([this] { return folder(); });
  const ScoresFileLocation accountHome = ScoresFilePaths();
  // The lookup above captures this test object, so it must be taken out before the test ends.
  userfolders::SetAccountHomeLookup({});
  EXPECT_EQ(where.readPath, notAFolder + "/scores.dat");
  EXPECT_EQ(where.writePath, "");
  EXPECT_EQ(accountHome.writePath, folder() + "/.local/share/" +
                                       QCoreApplication::applicationName().toStdString() +
                                       "/scores.dat");
}

TEST_F(ScoresFileTest, ReadOnlyFolderIsNotWritten) {
  if (!permissionsApply()) GTEST_SKIP() << "permissions do not stop root";
  ASSERT_EQ(::chmod(folder().c_str(), 0555), 0);
  // An EXPECT, so that the chmod below runs even after a failure and the folder can be emptied
  // again.
  EXPECT_EQ(ScoresFilePaths().writePath, appDataScoresPath());
  ::chmod(folder().c_str(), 0755);
}

// Having no scores.dat yet is normal on a first start, so it comes back as the missing flag and
// not as an error the player would be told of.
TEST_F(ScoresFileTest, MissingFileIsNoError) {
  ScoresFileContents contents;
  EXPECT_FALSE(ReadScoresFile(scoresPath(), contents));
  EXPECT_TRUE(contents.missing);
  EXPECT_TRUE(contents.bytes.empty());
  // A folder on the way that is a file is as good as missing.
  writeFile(folder() + "/plain", "x");
  // The same contents object is used again, so the call has to set the flag for this path as well.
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
  // A folder in the file's place fails for root too, which a file without read permission would
  // not.
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(scoresPath())));
  ScoresFileContents contents;
  const auto error = ReadScoresFile(scoresPath(), contents);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, EISDIR);
  EXPECT_NE(error->description.find(scoresPath()), std::string::npos) << error->description;
  EXPECT_FALSE(contents.missing);
}

TEST_F(ScoresFileTest, ReadsNoMoreThanTheLargestTable) {
  // The bytes past the limit are left unread without an error, so a huge file in the table's place
  // cannot fill the memory.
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
  // In turn: no file yet, a longer file whose tail must stay, a shorter file that grows, and one
  // shorter than a single slot.
  for (const Case& c : {Case{"", freshFile()}, Case{longer, freshFile()}, Case{freshFile(), longer},
                        Case{"short", freshFile()}}) {
    QFile::remove(QString::fromStdString(scoresPath()));
    // An empty old value stands for no file at all, not for an empty one.
    if (!c.old.empty()) writeFile(scoresPath(), c.old);
    EXPECT_FALSE(WriteScoresFile(scoresPath(), c.written));
    // With the longer old file, the first 130 bytes are the fresh table and everything from byte
    // 130 on is still the old content, "tail bytes" included.
    EXPECT_EQ(readFile(scoresPath()), OverlayBytes(c.written, c.old));
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(u' ').toStdString();
  }
  EXPECT_EQ(readFile(scoresPath()).substr(0, 5), freshFile().substr(0, 5));
}

TEST_F(ScoresFileTest, KeepsTheOldFilesPermissions) {
  writeFile(scoresPath(), freshFile());
  // A save normally puts a new file in the old one's place, which would come with a mode of its
  // own, so the old mode has to be carried over.
  ASSERT_EQ(::chmod(scoresPath().c_str(), 0640), 0);
  EXPECT_FALSE(WriteScoresFile(scoresPath(), validFileOf(sampleRows())));
  struct stat st {};
  ASSERT_EQ(::stat(scoresPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ScoresFileTest, CreatesTheUserDataFolder) {
  // The folder of the path itself is made when it is missing. The folder a link points into is
  // not, see LinkIsWrittenThroughAndKept.
  EXPECT_FALSE(WriteScoresFile(appDataScoresPath(), freshFile()));
  EXPECT_EQ(readFile(appDataScoresPath()), freshFile());
}

TEST_F(ScoresFileTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  // Each way a save fails gives the errno value and leaves the old file as it was.
  writeFile(scoresPath(), longFile());
  const std::string old = readFile(scoresPath());

  {
    // The limit holds for this process until the end of the block, so the checks and writes that
    // follow run without it. The fresh table needs 130 bytes and so cannot fit.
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
    // The limit is 130 + 3 = 133 bytes: the new table fits, and the copy of the old tail fails
    // after three bytes. The error must still be reported and the half-made file removed.
    ASSERT_TRUE(limit.active());
    const auto error = WriteScoresFile(scoresPath(), freshFile());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number, EFBIG);
  }
  EXPECT_EQ(readFile(scoresPath()), old);
  EXPECT_TRUE(strayFiles().isEmpty());

  // Replacing a file needs only a writable folder, so the save has to ask for write permission on
  // the file itself. Otherwise it would quietly replace a table the player had made read-only.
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
  // The folder part is a regular file here. Only some errno value is asked for, and the file in
  // the way must keep its content.
  error = WriteScoresFile(folder() + "/plain/scores.dat", freshFile());
  ASSERT_TRUE(error);
  EXPECT_GT(error->number, 0);
  EXPECT_EQ(readFile(folder() + "/plain"), "x");

  // The empty path is what ScoresFilePaths gives when there is nowhere to save, so it has to fail
  // as an error and not write into the current folder.
  error = WriteScoresFile("", freshFile());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, ENOENT);
}

TEST_F(ScoresFileTest, LinkIsWrittenThroughAndKept) {
  QTemporaryDir elsewhere;
  const std::string target = elsewhere.path().toStdString() + "/synced.dat";
  writeFile(target, longFile());
  ASSERT_EQ(::symlink(target.c_str(), scoresPath().c_str()), 0);
  // The save has to find the link's target first. Replacing the link itself would leave the synced
  // file old and cut the connection to it.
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
  // The folder behind the link is not created, unlike the user data folder: the check at the end
  // makes sure that ".gone" is still absent.
  ASSERT_EQ(::symlink((target + ".gone/scores.dat").c_str(), scoresPath().c_str()), 0);
  const auto error = WriteScoresFile(scoresPath(), freshFile());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, ENOENT);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(scoresPath())).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target + ".gone")));
}

TEST_F(ScoresFileTest, OnlyARegularFileIsOpenedWrittenOrReplaced) {
  // Directly and through a link, the thing in scores.dat's place is reported as what it is and
  // left exactly as it was: a FIFO is never opened (that would wait for ever), a device never
  // written, and nothing is replaced by a regular file.
  for (const OddFile& odd : oddFiles()) {
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(std::string(odd.what) + (throughLink ? " through a link" : ""));
      // Starts each round with an empty folder, since the last round's node, link or folder would
      // make mkfifo, mkdir, mknod, bind or symlink fail.
      QDir(QString::fromStdString(folder())).removeRecursively();
      QDir().mkpath(QString::fromStdString(folder()));
      // Through a link, the odd thing stands at "elsewhere" and scores.dat only points to it;
      // otherwise it stands in scores.dat's own place.
      const std::string node = throughLink ? folder() + "/elsewhere" : scoresPath();
      std::string why;
      if (!odd.make(node, why)) {
        // Making a device node takes a privilege that is often absent, so EPERM passes over this
        // kind. errno is read after make has returned, so make must leave it as mknod set it.
        if (odd.kind == FileKind::CharacterDevice && errno == EPERM) continue;  // no mknod here
        FAIL() << why;
      }
      if (throughLink) {
        ASSERT_EQ(::symlink(node.c_str(), scoresPath().c_str()), 0);
      }
      const struct stat before = statOf(node);

      ScoresFileContents contents;
      const auto readError = ReadScoresFile(scoresPath(), contents);
      ASSERT_TRUE(readError);
      EXPECT_FALSE(contents.missing);
      EXPECT_NE(readError->description.find(KindName(odd.kind)), std::string::npos)
          << readError->description;
      // Reading names the path it was asked for, while the write error below names the thing
      // behind the link. Without a link both are the same path.
      EXPECT_NE(readError->description.find(scoresPath()), std::string::npos);
      EXPECT_EQ(readError->number, KindError(odd.kind));

      const auto writeError = WriteScoresFile(scoresPath(), freshFile());
      ASSERT_TRUE(writeError);
      EXPECT_NE(writeError->description.find(KindName(odd.kind)), std::string::npos)
          << writeError->description;
      EXPECT_NE(writeError->description.find(node), std::string::npos) << "names where it points";
      EXPECT_EQ(writeError->number, KindError(odd.kind));
      // An odd file must not count as a table that another copy has changed, so this looks at it
      // without a wait or an error.
      EXPECT_FALSE(ChangedScoresTable(scoresPath(), std::nullopt));

      const struct stat after = statOf(node);
      // The inode number shows a replacement even when the new node has the same kind and mode;
      // st_rdev does the same for the device's numbers.
      EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_rdev, before.st_rdev);
      EXPECT_EQ(QFileInfo(QString::fromStdString(scoresPath())).isSymLink(), throughLink);
      QStringList left = strayFiles();
      // "elsewhere" is the test's own node and not something the save left behind.
      left.removeAll(QStringLiteral("elsewhere"));
      EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
  }
}

TEST_F(ScoresFileTest, ASparseFileStaysSparse) {
  // 1 GiB with a little data at its start and some in its middle: the copy behind a shorter
  // table takes the data, not the holes, and the file keeps its length.
  constexpr int64_t kLength = int64_t{1} << 30;
  constexpr int64_t kMiddle = kLength / 2;
  const std::string middleData(64 * 1024, 'm');
  writeFile(scoresPath(), longFile());
  {
    const int fd = ::open(scoresPath().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, middleData.data(), middleData.size(), kMiddle),
              static_cast<ssize_t>(middleData.size()));
    // Extends the file to its full length without writing, so the space after the middle data is a
    // hole like the one before it.
    ASSERT_EQ(::ftruncate(fd, kLength), 0);
    // A file system that does not track holes reports the end of the file as the first one. That
    // lies beyond kMiddle, so the test is skipped, as it is when lseek fails.
    const off_t firstHole = ::lseek(fd, 0, SEEK_HOLE);
    ::close(fd);
    if (firstHole < 0 || firstHole >= kMiddle) {
      GTEST_SKIP() << "this file system keeps no holes (or cannot seek to them)";
    }
  }
  const struct stat before = statOf(scoresPath());
  // st_blocks counts units of 512 bytes whatever the file system's block size. Up to 4 MiB is
  // allowed for the data and its bookkeeping.
  ASSERT_LT(before.st_blocks * 512, 4 << 20) << "the test file is not sparse";

  EXPECT_FALSE(WriteScoresFile(scoresPath(), freshFile()));
  const struct stat after = statOf(scoresPath());
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
  EXPECT_EQ(after.st_size, kLength);
  // Writing out the holes would add close to 1 GiB, so a margin of 1 MiB tells the two apart.
  EXPECT_LT((after.st_blocks - before.st_blocks) * 512, 1 << 20) << "the holes were filled";

  const int fd = ::open(scoresPath().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string head(longFile().size(), '\0');
  ASSERT_EQ(::pread(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  EXPECT_EQ(head, OverlayBytes(freshFile(), longFile()));
  // Reads one byte more on either side of the 64 KiB. Holes read as zeros, so data copied to a
  // place one byte off, or with an edge missing, would show.
  std::string middle(middleData.size() + 2, '\0');
  ASSERT_EQ(::pread(fd, middle.data(), middle.size(), kMiddle - 1),
            static_cast<ssize_t>(middle.size()));
  EXPECT_EQ(middle, std::string(1, '\0') + middleData + std::string(1, '\0'));
  ::close(fd);
  EXPECT_TRUE(strayFiles().isEmpty());
}

TEST_F(ScoresFileTest, WrittenInPlaceWhereAReplaceWouldChangeWhatTheFileIs) {
  struct Case {
    const char* what;
    // False means the case cannot be set up here; why is then printed as the reason.
    std::function<bool(const std::string& path, std::string& why)> prepare;
    bool inPlace;  // the same file afterwards, else a new one with the old one's owner
  };
  const std::string other = folder() + "/other-name";
  // A replace would part the two hard links, leaving the other name with the old table, and it
  // needs a folder where a temporary file can be made. Root can give a new file the old owner, so
  // there a replace keeps everything.
  const std::vector<Case> cases = {
      {"another hard link to the file",
       [&](const std::string& path, std::string&) {
         return ::link(path.c_str(), other.c_str()) == 0;
       },
       true},
      {"a folder that cannot be written",
       [&](const std::string&, std::string& why) {
         why = "permissions do not stop root";
         return permissionsApply() && ::chmod(folder().c_str(), 0555) == 0;
       },
       true},
      {"another owner, which only root can keep",
       [&](const std::string& path, std::string& why) {
         why = "only root can give a file away";
         return !permissionsApply() && ::chown(path.c_str(), 4321, 4321) == 0;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::chmod(folder().c_str(), 0755);
    // Takes away the last round's second link: it would make link() fail, and a file with two
    // names would be written in place whatever the case says. The folder is made writable first so
    // that files can be removed from it.
    QFile::remove(QString::fromStdString(other));
    QFile::remove(QString::fromStdString(scoresPath()));
    writeFile(scoresPath(), longFile());
    // Set before prepare, because one case changes the owner and after that only root may change
    // the mode.
    ASSERT_EQ(::chmod(scoresPath().c_str(), 0664), 0);
    std::string why;
    if (!c.prepare(scoresPath(), why)) {
      // Printed by hand because GTEST_SKIP would end the whole test and with it the cases still to
      // come.
      std::printf("skipped: %s (%s)\n", c.what, why.c_str());
      continue;
    }
    const struct stat before = statOf(scoresPath());
    EXPECT_FALSE(WriteScoresFile(scoresPath(), freshFile()));
    ::chmod(folder().c_str(), 0755);
    const struct stat after = statOf(scoresPath());
    // Compares two answers: the inode stays the same exactly when the case asks for a write in
    // place.
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(readFile(scoresPath()), OverlayBytes(freshFile(), longFile()));
    if (QFileInfo::exists(QString::fromStdString(other))) {
      EXPECT_EQ(readFile(other), readFile(scoresPath())) << "the other link sees the new table";
    }
    QStringList left = strayFiles();
    left.removeAll(QStringLiteral("other-name"));
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
  }
}

TEST_F(ScoresFileTest, StaleTemporariesAreRemovedAndNothingElse) {
  const std::vector<std::string> stale = {"scores.dat.tmp-123-0", "scores.dat.tmp-4000000-99"};
  // A temporary's name is scores.dat.tmp-, digits, a dash and digits, with nothing after them.
  // These miss it by a letter among the digits, a missing number, another file's name or a further
  // ending, and so may be someone's own files.
  const std::vector<std::string> kept = {"scores.dat.tmp-12x-0", "scores.dat.tmp-1",
                                         "scores.dat.tmp-",      "scores.dat.bak",
                                         "other.dat.tmp-1-0",    "scores.dat.tmp-1-0.keep"};
  writeFile(scoresPath(), freshFile());
  for (const auto& name : stale) writeFile(folder() + "/" + name, "half a table");
  for (const auto& name : kept) writeFile(folder() + "/" + name, "not ours");
  // A folder with a temporary's name is not a file this game left.
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder() + "/scores.dat.tmp-5-5")));
  RemoveStaleTemporaries(scoresPath());
  for (const auto& name : stale) {
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder() + "/" + name))) << name;
  }
  for (const auto& name : kept) EXPECT_EQ(readFile(folder() + "/" + name), "not ours") << name;
  EXPECT_TRUE(QFileInfo(QString::fromStdString(folder() + "/scores.dat.tmp-5-5")).isDir());
  EXPECT_EQ(readFile(scoresPath()), freshFile());
}

TEST_F(ScoresFileTest, LockIsTheFolderAndTheLockFileWhereItCanBeOpened) {
  // Every copy meets the others at the folder, which a replace never swaps; the lock file is
  // locked as well where it can be opened (older copies lock it alone). Something else in its
  // place is left as it is.
  struct Case {
    const char* what;
    std::function<int(const std::string& lockFile)> make;  // 0, or -1 with errno
    // Whether the lock file is locked besides the folder. Where it is false, the folder alone
    // keeps other copies out.
    bool lockFileUsed;
  };
  const std::string device = folder() + "/device";
  const std::vector<Case> cases = {
      {"no lock file yet", [](const std::string&) { return 0; }, true},
      {"a lock file that can only be read",
       [](const std::string& lockFile) {
         writeFile(lockFile, "");
         return ::chmod(lockFile.c_str(), 0444);
       },
       true},
      {"a folder", [](const std::string& lockFile) { return ::mkdir(lockFile.c_str(), 0755); },
       false},
      {"a FIFO", [](const std::string& lockFile) { return ::mkfifo(lockFile.c_str(), 0666); },
       false},
      {"a link to a device",
       [&](const std::string& lockFile) {
         if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
           // Without the right to make a device node, a link to the system's null device serves
           // the same purpose.
           return ::symlink("/dev/null", lockFile.c_str());
         }
         return ::symlink(device.c_str(), lockFile.c_str());
       },
       false},
  };
  writeFile(scoresPath(), freshFile());
  const std::string lockFile = scoresPath() + ".lock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the last case left. QFile::remove does not remove a folder, so the rmdir below
    // takes care of that case.
    QFile::remove(QString::fromStdString(lockFile));
    QFile::remove(QString::fromStdString(device));
    ::rmdir(lockFile.c_str());
    ASSERT_EQ(c.make(lockFile), 0) << std::strerror(errno);
    // lstat looks at a link itself and not at its target. In the first case there is no file and
    // the result stays zero, which does no harm because it is compared only where the lock file is
    // not used.
    struct stat before {};
    ::lstat(lockFile.c_str(), &before);
    const ScoresFileLock lock(scoresPath());
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(lock.failure());
    // Stands for another copy of the game within this same process. That works only with locks
    // that belong to the opened file, as those of flock do; locks held per process would let it
    // through.
    FileLock other;
    int error = 0;
    // A wait of 0 asks just once, so a busy lock is reported straight away.
    EXPECT_EQ(other.lockFolder(folder(), std::chrono::milliseconds(0), error),
              FileLock::Outcome::Busy);
    EXPECT_EQ(error, EWOULDBLOCK);
    if (c.lockFileUsed) {
      EXPECT_EQ(other.lock(lockFile, false, std::chrono::milliseconds(0), error),
                FileLock::Outcome::Busy);
    } else {
      struct stat after {};
      ASSERT_EQ(::lstat(lockFile.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
  }
  ::rmdir(lockFile.c_str());
}

TEST_F(ScoresFileTest, LockFileIsMadeAsReadableAsTheScoresFile) {
  // Not as the umask says: a first player with umask 077 would shut every other user out of it.
  const mode_t oldMask = ::umask(077);
  // Under umask 077 a file created with mode 0666 comes out as 0600, so the first two modes are
  // reached only if the lock file's mode is set after it is made.
  for (const mode_t mode : {mode_t{0666}, mode_t{0640}, mode_t{0600}}) {
    SCOPED_TRACE(mode);
    const std::string lockFile = scoresPath() + ".lock";
    // A lock file from the round before would still have that round's mode.
    QFile::remove(QString::fromStdString(lockFile));
    writeFile(scoresPath(), freshFile());
    ASSERT_EQ(::chmod(scoresPath().c_str(), mode), 0);
    { const ScoresFileLock lock(scoresPath()); }
    // The lock was released at the end of its block, but its file stays and can be looked at.
    EXPECT_EQ(statOf(lockFile).st_mode & 07777, mode);
  }
  ::umask(oldMask);
}

namespace {

// What a save in place leaves beside the file when it is killed after its journal: the new table,
// then its length and its FNV-1a hash as 64-bit little-endian numbers, then "QBJ1".
std::string journalOf(const std::string& table) {
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : table) {
    // XOR comes before the multiplication, which is the order of FNV-1a. The cast keeps bytes from
    // 0x80 up from being sign-extended and flipping the hash's upper bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  std::string out = table;
  for (const uint64_t v : {uint64_t{table.size()}, hash}) {
    // The lowest byte goes first: a length of 8485, 0x2125, becomes 25 21 and six zero bytes.
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  // Length, hash and mark add 20 bytes. They stand at the end, so a journal cut off while being
  // written has no valid ending.
  return out + "QBJ1";
}

std::vector<Row> longRows(char first) {
  std::vector<Row> rows = sampleRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The letter changes from slot to slot, so misplaced bytes show. The eleven names have 8415
    // bytes, which with 66 for lengths and scores and 4 for the sum makes a file of 8485.
    rows[i].name = std::string(700 + 13 * i, static_cast<char>(first + static_cast<char>(i)));
  }
  return rows;
}

}  // namespace

TEST_F(ScoresFileTest, AnInterruptedSaveInPlaceIsFinishedOrLeftByItsJournal) {
  // Tables of a few pages: a kill between two pages leaves the new table's start over the old
  // one's end.
  const std::string oldFile = validFileOf(longRows('a'));
  const std::string newTable = validFileOf(longRows('A'));
  ASSERT_GT(newTable.size(), 8192u);
  std::vector<Row> since = sampleRows();
  since[0] = {"Saved since", 5000};
  // Old and new names have the same lengths, so the torn file still parses to its end. Its first
  // 4096 bytes hold capitals while the sum at its end is that of the small letters, so only the
  // checksum shows the damage.
  const std::string torn = newTable.substr(0, 4096) + oldFile.substr(4096);
  struct Case {
    const char* what;
    std::string file;
    std::string journal;
    std::string after;
  };
  // A journal is used only when it is whole and the table in the file is damaged. A sound table
  // wins over the journal, or the start would undo what another copy has saved since.
  const std::vector<Case> cases = {
      {"a journal cut short", oldFile, journalOf(newTable).substr(0, 6000), oldFile},
      {"an empty journal", oldFile, "", oldFile},
      {"a table half written over the old one", torn, journalOf(newTable),
       OverlayBytes(newTable, oldFile)},
      {"the new table written whole", OverlayBytes(newTable, oldFile), journalOf(newTable),
       OverlayBytes(newTable, oldFile)},
      {"a table another copy saved since", validFileOf(since), journalOf(newTable),
       validFileOf(since)},
  };
  const std::string journal = scoresPath() + ".journal";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(scoresPath(), c.file);
    writeFile(journal, c.journal);
    CompleteInterruptedSave(scoresPath());
    EXPECT_EQ(readFile(scoresPath()), c.after);
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(u' ').toStdString();
  }

  // A link in the journal's place is never written through, emptied or removed: a save in place
  // does without a journal (its table fits in one page), and a start leaves it alone.
  QTemporaryDir elsewhere;
  const std::string victim = elsewhere.path().toStdString() + "/notes.txt";
  writeFile(victim, "not a journal");
  ASSERT_EQ(::symlink(victim.c_str(), journal.c_str()), 0);
  writeFile(scoresPath(), longFile());
  const std::string otherLink = folder() + "/other-link";
  // A second hard link makes the save write in place, the way of saving that uses a journal.
  ASSERT_EQ(::link(scoresPath().c_str(), otherLink.c_str()), 0);
  EXPECT_FALSE(WriteScoresFile(scoresPath(), freshFile()));
  EXPECT_EQ(readFile(scoresPath()), OverlayBytes(freshFile(), longFile()));
  CompleteInterruptedSave(scoresPath());
  // The journal's name now leads to a file that belongs to someone else, so both the save and the
  // start have to notice the link and not follow it.
  EXPECT_EQ(readFile(victim), "not a journal");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(journal)).isSymLink());
  // A table of many pages is not written in place without its journal.
  const auto error = WriteScoresFile(scoresPath(), newTable);
  ASSERT_TRUE(error);
  // EEXIST because the journal's name is already taken. At 8485 bytes the table spans several
  // pages, and a kill between them could not be repaired, so the save is refused before it touches
  // the old table.
  EXPECT_EQ(error->number, EEXIST);
  EXPECT_EQ(readFile(scoresPath()), OverlayBytes(freshFile(), longFile()));
  EXPECT_EQ(readFile(victim), "not a journal");
}

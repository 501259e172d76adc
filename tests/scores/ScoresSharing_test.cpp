// SPDX-License-Identifier: GPL-3.0-or-later
// scores.dat shared by copies of the game that a player or a hostile neighbour can set up badly:
// odd lock files, file systems without locks, kills during a save in place, saves that fail,
// message boxes left open, links planted by another user, links to devices, and two users whose
// umask shuts everyone else out. Each copy is a process of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "ScoresCopyProcess.h"
#include "ScoresFixtures.h"
#include "scores/ScoresCodec.h"
#include "scores/ScoresFile.h"
#include "scores/frmHiScores.h"

using namespace fixtures;

namespace {

using Copy = ScoresCopyProcess;

bool holds(const ScoreTable& table, const ScoreEntry& entry) {
  return std::find(table.begin(), table.begin() + kShownSlots, entry) !=
         table.begin() + kShownSlots;
}

// Slots 0 to 9 as the copy's "table" step prints them.
std::string tableLineOf(const std::vector<Row>& rows) {
  std::string line = "table ";
  for (std::size_t i = 0; i < kShownSlots; ++i) {
    line += (i ? "," : "") + rows[i].name + "=" + std::to_string(rows[i].score);
  }
  return line;
}

bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

QStringList entriesOf(const std::string& folder) {
  return QDir(QString::fromStdString(folder))
      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
}

// Copies started together, each entering perCopy names with scores that rise as they go (and
// differ from copy to copy): the file must end with the ten best of all of them. A save made over
// a table read before another copy's save drops that copy's entry.
void expectTheTenBestKept(const std::string& folder, const std::vector<Copy::Options>& options,
                          int perCopy) {
  std::vector<std::unique_ptr<Copy>> copies;
  std::vector<ScoreEntry> entered;
  const auto count = static_cast<int32_t>(options.size());
  for (int32_t c = 0; c < count; ++c) {
    QStringList steps{QStringLiteral("wait")};
    for (int32_t i = 0; i < perCopy; ++i) {
      const std::string name = "C" + std::to_string(c) + "-" + std::to_string(i);
      const int32_t score = 100 + count * i + c;
      steps << QStringLiteral("enter") << QString::fromStdString(name) << QString::number(score);
      entered.push_back({name, score});
    }
    copies.push_back(std::make_unique<Copy>(folder, steps, options[static_cast<std::size_t>(c)]));
  }
  for (auto& copy : copies) ASSERT_TRUE(copy->waitFor("ready"));
  for (auto& copy : copies) copy->go();
  for (auto& copy : copies) {
    EXPECT_EQ(copy->finish(), 0);
    EXPECT_TRUE(copy->messages().empty()) << copy->messages().front();
  }
  std::sort(entered.begin(), entered.end(),
            [](const ScoreEntry& a, const ScoreEntry& b) { return a.entryScore > b.entryScore; });
  const ScoreTable table = validTableIn(readFile(folder + "/scores.dat"));
  for (std::size_t i = 0; i < kShownSlots && i < entered.size(); ++i) {
    EXPECT_TRUE(holds(table, entered[i])) << entered[i].entryName << " lost: " << namesOf(table);
  }
}

// One copy has just replaced the file and still holds the lock; a second copy's save must wait
// for it (and fail after the wait), not take a lock of its own on what the replace put there.
void expectASaveInProgressExcludesTheNext(const std::string& folder, const Copy::Options& holding,
                                          const Copy::Options& next) {
  const std::string scores = folder + "/scores.dat";
  struct stat before {};
  ASSERT_EQ(::stat(scores.c_str(), &before), 0);
  Copy holder(folder, {QStringLiteral("saveandhold")}, holding);
  ASSERT_TRUE(holder.waitFor("holding")) << holder.last();
  Copy other(folder, {"enter", "Bob", "800"}, next);
  EXPECT_EQ(other.finish(), 0);
  ASSERT_EQ(other.messages().size(), 1u) << "Bob's save went ahead";
  EXPECT_NE(other.messages()[0].find("kept it locked"), std::string::npos) << other.messages()[0];
  holder.go();
  EXPECT_EQ(holder.finish(), 0);
}

using ScoresSharingTest = ScoresFolderTest;

}  // namespace

TEST_F(ScoresSharingTest, EveryNameIsKeptWhateverTheLockFileIs) {
  // Where the lock file cannot be used, every copy still meets the others at the folder; locking
  // scores.dat instead would lock a file that the next replace swaps away. Once, a save in
  // progress is caught in the act; then three copies save as fast as they can.
  struct Case {
    const char* what;
    std::function<int(const std::string& lockFile)> make;
  };
  const std::vector<Case> cases = {
      {"a lock file", [](const std::string&) { return 0; }},
      {"a folder", [](const std::string& lockFile) { return ::mkdir(lockFile.c_str(), 0755); }},
      {"a FIFO", [](const std::string& lockFile) { return ::mkfifo(lockFile.c_str(), 0666); }},
      {"a link to a device",
       [](const std::string& lockFile) { return ::symlink("/dev/null", lockFile.c_str()); }},
  };
  const std::string lockFile = scoresPath() + ".lock";
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
      QFile::remove(QString::fromStdString(lockFile));
      ::rmdir(lockFile.c_str());
      writeFile(scoresPath(), freshFile());
      ASSERT_EQ(c.make(lockFile), 0) << std::strerror(errno);
      if (round == 0) {
        expectASaveInProgressExcludesTheNext(folder(), {}, {});
        writeFile(scoresPath(), freshFile());
      }
      expectTheTenBestKept(folder(), {{}, {}, {}}, 20);
      EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(u' ').toStdString();
    }
  }
  ::rmdir(lockFile.c_str());
}

TEST_F(ScoresSharingTest, WithoutLocksASaveStillTakesWhatOthersSaved) {
  // flock fails in every copy, as on a file system without locks: the later save reads the file
  // again and keeps the earlier copy's entry instead of writing its own old table over it.
  const QString asanOptions =
      qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0");
  for (const char* error : {"ENOLCK", "EOPNOTSUPP"}) {
    SCOPED_TRACE(error);
    const Copy::Options noLocks{{},
                                {},
                                {QStringLiteral("LD_PRELOAD=") + QStringLiteral(QUELPY_FLOCK_FAILS),
                                 QStringLiteral("FLOCK_FAILS_WITH=") + QLatin1String(error),
                                 QStringLiteral("ASAN_OPTIONS=") + asanOptions}};
    writeFile(scoresPath(), validFileOf(sampleRows()));
    {
      Copy probe(folder(), {QStringLiteral("hold")}, noLocks);
      ASSERT_TRUE(probe.waitFor("not held")) << "the shim did not take effect";
    }
    Copy alice(folder(), {"wait", "enter", "Alice", "1000"}, noLocks);
    ASSERT_TRUE(alice.waitFor("ready"));  // loaded, before Bob's save
    Copy bob(folder(), {"enter", "Bob", "800"}, noLocks);
    EXPECT_EQ(bob.finish(), 0);
    alice.go();
    EXPECT_EQ(alice.finish(), 0);
    EXPECT_TRUE(alice.messages().empty());
    EXPECT_TRUE(bob.messages().empty());
    const ScoreTable table = validTableIn(readFile(scoresPath()));
    EXPECT_TRUE(holds(table, {"Alice", 1000})) << namesOf(table);
    EXPECT_TRUE(holds(table, {"Bob", 800})) << namesOf(table);
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(u' ').toStdString();
  }
}

TEST_F(ScoresSharingTest, KillsDuringTheSaveInPlaceLeaveTheOldOrTheNewTable) {
  // Another hard link makes every save go in place. Names of many thousand bytes make a table of
  // a hundred pages and more, which one write puts down page by page; the journal lets the next
  // start finish what a kill cut short.
  std::vector<Row> firstRows = sampleRows();
  std::vector<Row> secondRows = sampleRows();
  for (std::size_t i = 0; i < kScoreSlots; ++i) {
    firstRows[i].name = std::string(40000 + 370 * i, static_cast<char>('a' + i));
    secondRows[i].name = std::string(52000 - 410 * i, static_cast<char>('A' + i));
  }
  const std::string first = validFileOf(firstRows);
  const std::string second = validFileOf(secondRows);
  const ScoreTable firstTable = ParseScores(first).table;
  const ScoreTable secondTable = ParseScores(second).table;
  const std::string otherLink = folder() + "/other-link";
  std::mt19937 random(22);
  std::uniform_int_distribution<int> delayUs(0, 4000);
  int tornOnDisk = 0;
  int tornAfterStart = 0;
  constexpr int kKills = 200;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    QFile::remove(QString::fromStdString(otherLink));
    writeFile(scoresPath(), first);
    ASSERT_EQ(::link(scoresPath().c_str(), otherLink.c_str()), 0);
    KillWhileSaving(scoresPath(), first, second, std::chrono::microseconds(delayUs(random)));
    ASSERT_FALSE(HasFatalFailure());

    const auto isOldOrNew = [&](const std::string& bytes) {
      const ParsedScores parsed = ParseScores(bytes);
      return parsed.complete && parsed.storedChecksum == ChecksumOf(parsed.table) &&
             (parsed.table == firstTable || parsed.table == secondTable);
    };
    if (!isOldOrNew(readFile(scoresPath()))) ++tornOnDisk;
    frmHiScores nextStart;
    nextStart.LoadScores();
    EXPECT_TRUE(boxes.all().empty());
    const bool whole = nextStart.scoreTable == firstTable || nextStart.scoreTable == secondTable;
    if (!whole || !isOldOrNew(readFile(scoresPath()))) ++tornAfterStart;
    EXPECT_TRUE(whole) << namesOf(nextStart.scoreTable).substr(0, 200);
    EXPECT_EQ(readFile(otherLink), readFile(scoresPath()));
    QStringList left = strayFiles();
    left.removeAll(QStringLiteral("other-link"));
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
  }
  std::printf(
      "%d kills during saves in place: %d left a torn file on disk, %d after the next "
      "start\n",
      kKills, tornOnDisk, tornAfterStart);
  RecordProperty("torn_on_disk", tornOnDisk);
  EXPECT_EQ(tornAfterStart, 0);
}

TEST_F(ScoresSharingTest, AFailedSaveIsKeptAndSavedWithTheNextOne) {
  // Alice's first save fails while another copy keeps the lock; Bob saves after it; Alice's next
  // save brings her first entry back over Bob's table instead of dropping it without a word.
  writeFile(scoresPath(), validFileOf(sampleRows()));
  Copy holder(folder(), {QStringLiteral("hold")});
  ASSERT_TRUE(holder.waitFor("holding"));
  Copy alice(folder(), {"enter", "Alice", "1000", "wait", "enter", "Carol", "700", "table"});
  ASSERT_TRUE(alice.waitFor("ready"));
  ASSERT_EQ(alice.messages().size(), 1u);
  EXPECT_NE(alice.messages()[0].find("another copy of the game kept it locked for 2 seconds"),
            std::string::npos)
      << alice.messages()[0];
  holder.go();
  EXPECT_EQ(holder.finish(), 0);
  Copy bob(folder(), {"enter", "Bob", "800"});
  EXPECT_EQ(bob.finish(), 0);
  alice.go();
  EXPECT_EQ(alice.finish(), 0);
  EXPECT_EQ(alice.messages().size(), 1u);

  const std::vector<Row> s = sampleRows();
  const std::vector<Row> expected = {
      {"Alice", 1000}, s[0], {"Bob", 800}, s[1], {"Carol", 700}, s[2], s[3], s[4], s[5], s[6]};
  const ScoreTable table = validTableIn(readFile(scoresPath()));
  for (std::size_t i = 0; i < kShownSlots; ++i) {
    EXPECT_EQ(table[i], (ScoreEntry{expected[i].name, expected[i].score})) << namesOf(table);
  }
  EXPECT_EQ(alice.lines().back(), tableLineOf(expected));
}

TEST_F(ScoresSharingTest, AMessageBoxLeftOpenDoesNotHoldOffAnotherCopy) {
  // Alice's saves fail (no file of more than 64 bytes may be written) and their message box
  // stays up; meanwhile Bob starts and saves without waiting for her.
  struct Case {
    const char* what;
    std::string file;
    QStringList aliceSteps;
  };
  const std::vector<Case> cases = {
      {"the box of a new entry's save", validFileOf(sampleRows()), {"enter", "Alice", "1000"}},
      {"the boxes of the reset of a damaged file at start-up", fileOf(sampleRows(), 1), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(scoresPath(), c.file);
    Copy alice(folder(), c.aliceSteps,
               {{}, {}, {"SCORES_COPY_FILE_LIMIT=64", "SCORES_COPY_BOXES_WAIT=1"}});
    ASSERT_TRUE(alice.waitFor("message ", true));
    const auto started = std::chrono::steady_clock::now();
    Copy bob(folder(), {"enter", "Bob", "800"});
    EXPECT_EQ(bob.finish(), 0);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(anyContains(bob.messages(), "kept it locked"))
        << bob.messages().front() << " (after "
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms)";
    EXPECT_TRUE(holds(validTableIn(readFile(scoresPath())), {"Bob", 800}));
    // Her boxes close once her input ends; she ends with no other trouble.
    EXPECT_EQ(alice.finish(), 0);
    EXPECT_FALSE(anyContains(alice.messages(), "kept it locked"));
  }
}

TEST_F(ScoresSharingTest, LinkToADeviceIsReportedAndNothingIsMadeBesideIt) {
  // As root a device may be made where the test can look beside it; as anyone else the null
  // device itself, beside which only root could make anything.
  const std::string devices = folder() + "/devices";
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(devices)));
  std::string device = devices + "/null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) device = "/dev/null";
  ASSERT_EQ(::symlink(device.c_str(), scoresPath().c_str()), 0);
  const bool ownDevice = device != "/dev/null";
  Copy player(folder(), {"enter", "Max", "10", "table"});
  EXPECT_EQ(player.finish(), 0);
  ASSERT_EQ(player.messages().size(), 2u) << "the start and the save";
  for (const std::string& message : player.messages()) {
    EXPECT_NE(message.find("a character device"), std::string::npos) << message;
  }
  std::vector<Row> expected(10, Row{"No One", 0});
  expected[0] = {"Max", 10};
  EXPECT_EQ(player.lines().back(), tableLineOf(expected)) << "kept in memory";
  if (ownDevice) {
    EXPECT_EQ(entriesOf(devices), QStringList{QStringLiteral("null")});
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(device + ".lock")));
  EXPECT_TRUE(strayFiles() == QStringList{QStringLiteral("devices")})
      << strayFiles().join(u' ').toStdString();
  if (!ownDevice)
    std::printf("no mknod here: the null device itself, beside which nothing could be made\n");
}

// --- Two users ---

namespace {

// Two unprivileged users that exist for these tests alone: the kernel checks the numbers, and
// needs no account for them.
constexpr uid_t kFirstUser = 64101;
constexpr uid_t kSecondUser = 64102;

// A folder that both users can reach, owned by root, beside the test's own.
class TwoUsersTest : public ScoresFolderTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "only root can run the copies as two other users; CI runs the tests "
                      "labelled as-root as root";
    }
    ScoresFolderTest::SetUp();
    ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
    mShared = folder() + "/game";
    // Each user's runtime folder, which the toolkit wants, in the test's folder.
    for (const uid_t user : {kFirstUser, kSecondUser}) {
      const std::string runtime = runtimeOf(user);
      ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
      giveTo(runtime, user, 0700);
    }
  }

  std::string runtimeOf(uid_t user) const { return folder() + "/run-" + std::to_string(user); }

  // A program folder of this mode (0777, or 01777 with the sticky bit), owned by root.
  void makeShared(mode_t mode) {
    QDir(QString::fromStdString(mShared)).removeRecursively();
    ASSERT_EQ(::mkdir(mShared.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(mShared.c_str(), mode), 0);
  }

  static void giveTo(const std::string& path, uid_t user, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), user, static_cast<gid_t>(user)), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }

  Copy::Options as(uid_t user) const {
    return {
        user, 077, {QStringLiteral("XDG_RUNTIME_DIR=") + QString::fromStdString(runtimeOf(user))}};
  }

  std::string mShared;
};

using ScoresUsersTest = TwoUsersTest;

}  // namespace

TEST_F(ScoresUsersTest, AsTwoUsersWithUmask077EveryNameIsKept) {
  // scores.dat is shared (the first user's, readable and writable by all); the lock file is made
  // by whoever saves first, with umask 077. The second user cannot replace the first one's file
  // and saves in place, through the journal. Three copies, six entries each: two of the first
  // user, one of the second.
  struct Case {
    const char* what;
    std::function<void(const std::string& lockFile)> make;
  };
  const std::vector<Case> cases = {
      {"no lock file yet", [](const std::string&) {}},
      {"the first user's lock file, 0600 as an older copy made it",
       [](const std::string& lockFile) {
         writeFile(lockFile, "");
         giveTo(lockFile, kFirstUser, 0600);
       }},
      {"a folder in the lock file's place",
       [](const std::string& lockFile) { ASSERT_EQ(::mkdir(lockFile.c_str(), 0755), 0); }},
  };
  for (const mode_t folderMode : {mode_t{0777}, mode_t{01777}}) {
    for (const Case& c : cases) {
      for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(std::string(c.what) + (folderMode & 01000 ? ", sticky folder" : "") +
                     ", round " + std::to_string(round));
        makeShared(folderMode);
        const std::string scores = mShared + "/scores.dat";
        writeFile(scores, freshFile());
        giveTo(scores, kFirstUser, 0666);
        c.make(scores + ".lock");
        if (round == 0) {
          expectASaveInProgressExcludesTheNext(mShared, as(kFirstUser), as(kSecondUser));
          expectASaveInProgressExcludesTheNext(mShared, as(kSecondUser), as(kFirstUser));
          writeFile(scores, freshFile());
        }
        expectTheTenBestKept(mShared, {as(kFirstUser), as(kSecondUser), as(kFirstUser)}, 6);
        QStringList left = entriesOf(mShared);
        left.removeAll(QStringLiteral("scores.dat"));
        left.removeAll(QStringLiteral("scores.dat.lock"));
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        struct stat lock {};
        ASSERT_EQ(::stat((scores + ".lock").c_str(), &lock), 0);
        if (S_ISREG(lock.st_mode) && lock.st_uid != kFirstUser) {
          EXPECT_EQ(lock.st_mode & 0777, 0666u) << "made as the umask says";
        }
      }
    }
  }
}

TEST_F(ScoresUsersTest, AsTwoUsersALinkPlantedByTheOtherIsNotFollowed) {
  // In a folder that others can write, the second user's link scores.dat -> a file of the first
  // user's is reported at start and at every save, the table kept in memory, and the file and its
  // folder left as they are. A link that the folder's owner made is followed.
  makeShared(01777);
  const std::string victim = folder() + "/notes.txt";
  const std::string precious(300, 'n');
  writeFile(victim, precious);
  giveTo(victim, kFirstUser, 0644);
  const QStringList before = entriesOf(folder());
  const std::string scores = mShared + "/scores.dat";
  ASSERT_EQ(::symlink(victim.c_str(), scores.c_str()), 0);
  giveTo(scores, kSecondUser, 0777);

  Copy player(mShared, {"enter", "Max", "10", "table"}, as(kFirstUser));
  EXPECT_EQ(player.finish(), 0);
  ASSERT_EQ(player.messages().size(), 2u) << "the start and the save";
  for (const std::string& message : player.messages()) {
    EXPECT_NE(message.find("is a link made by another user (" + std::to_string(kSecondUser) + ")"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Error Number: " + std::to_string(EACCES)), std::string::npos);
  }
  std::vector<Row> expected(10, Row{"No One", 0});
  expected[0] = {"Max", 10};
  EXPECT_EQ(player.lines().back(), tableLineOf(expected)) << "kept in memory";
  EXPECT_EQ(readFile(victim), precious);
  EXPECT_EQ(entriesOf(folder()), before) << "nothing made beside the file";
  EXPECT_EQ(entriesOf(mShared), QStringList{QStringLiteral("scores.dat")});

  // The same link, made by root, who owns the folder: followed, and the file there saved.
  const std::string kept = folder() + "/kept.dat";
  writeFile(kept, validFileOf(sampleRows()));
  giveTo(kept, kFirstUser, 0644);
  ASSERT_EQ(::unlink(scores.c_str()), 0);
  ASSERT_EQ(::symlink(kept.c_str(), scores.c_str()), 0);
  Copy owner(mShared, {"enter", "Max", "1000"}, as(kFirstUser));
  EXPECT_EQ(owner.finish(), 0);
  EXPECT_TRUE(owner.messages().empty()) << owner.messages().front();
  EXPECT_TRUE(holds(validTableIn(readFile(kept)), {"Max", 1000}));
}

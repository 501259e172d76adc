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

std::string namesOf(const ScoreTable& table) {
  std::string out;
  for (const ScoreEntry& e : table) out += e.entryName + " " + std::to_string(e.entryScore) + ", ";
  return out;
}

// The table a valid file holds; a file that is not valid fails the test.
ScoreTable validTableIn(const std::string& bytes) {
  const ParsedScores parsed = ParseScores(bytes);
  EXPECT_TRUE(parsed.complete);
  EXPECT_EQ(parsed.storedChecksum, ChecksumOf(parsed.table)) << "a torn file";
  return parsed.table;
}

bool holds(const ScoreTable& table, const ScoreEntry& entry) {
  return std::find(table.begin(), table.begin() + kShownSlots, entry) != table.begin() + kShownSlots;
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
  return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                        QDir::System | QDir::Hidden);
}

// Three copies started together, each entering three names; every name must be in the file.
void expectEveryNameKept(const std::string& folder, const Copy::Options& first,
                         const Copy::Options& second, const Copy::Options& third) {
  std::vector<std::unique_ptr<Copy>> copies;
  std::vector<ScoreEntry> entered;
  const std::vector<const Copy::Options*> options = {&first, &second, &third};
  for (std::size_t c = 0; c < options.size(); ++c) {
    QStringList steps{QStringLiteral("wait")};
    for (int i = 0; i < 3; ++i) {
      const std::string name = "C" + std::to_string(c) + "-" + std::to_string(i);
      const int32_t score = 100 + 10 * i + static_cast<int32_t>(c);
      steps << QStringLiteral("enter") << QString::fromStdString(name) << QString::number(score);
      entered.push_back({name, score});
    }
    copies.push_back(std::make_unique<Copy>(folder, steps, *options[c]));
  }
  for (auto& copy : copies) ASSERT_TRUE(copy->waitFor("ready"));
  for (auto& copy : copies) copy->go();
  for (auto& copy : copies) {
    EXPECT_EQ(copy->finish(), 0);
    EXPECT_TRUE(copy->messages().empty()) << copy->messages().front();
  }
  const ScoreTable table = validTableIn(readFile(folder + "/scores.dat"));
  for (const ScoreEntry& e : entered) EXPECT_TRUE(holds(table, e)) << e.entryName << ": " << namesOf(table);
}

using ScoresSharingTest = ScoresFolderTest;

}  // namespace

TEST_F(ScoresSharingTest, EveryNameIsKeptWhateverTheLockFileIs) {
  // Where the lock file cannot be used, every copy still meets the others at the folder; locking
  // scores.dat instead would lock a file that the next replace swaps away.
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
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
      QFile::remove(QString::fromStdString(lockFile));
      ::rmdir(lockFile.c_str());
      writeFile(scoresPath(), freshFile());
      ASSERT_EQ(c.make(lockFile), 0) << std::strerror(errno);
      expectEveryNameKept(folder(), {}, {}, {});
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
    const Copy::Options noLocks{
        {},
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
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
      for (int i = 0;; ++i) {
        if (WriteScoresFile(scoresPath(), i % 2 ? first : second)) ::_exit(3);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child's save failed";

    const auto isOldOrNew = [&](const std::string& bytes) {
      const ParsedScores parsed = ParseScores(bytes);
      return parsed.complete && parsed.storedChecksum == ChecksumOf(parsed.table) &&
             (parsed.table == firstTable || parsed.table == secondTable);
    };
    if (!isOldOrNew(readFile(scoresPath()))) ++tornOnDisk;
    frmHiScores nextStart;
    nextStart.LoadScores();
    EXPECT_TRUE(boxes.all().empty());
    const bool whole =
        nextStart.scoreTable == firstTable || nextStart.scoreTable == secondTable;
    if (!whole || !isOldOrNew(readFile(scoresPath()))) ++tornAfterStart;
    EXPECT_TRUE(whole) << namesOf(nextStart.scoreTable).substr(0, 200);
    EXPECT_EQ(readFile(otherLink), readFile(scoresPath()));
    QStringList left = strayFiles();
    left.removeAll(QStringLiteral("other-link"));
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
  }
  std::printf("%d kills during saves in place: %d left a torn file on disk, %d after the next "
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
  const std::vector<Row> expected = {{"Alice", 1000}, s[0], {"Bob", 800}, s[1], {"Carol", 700},
                                     s[2],           s[3], s[4],         s[5], s[6]};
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
  if (!ownDevice) std::printf("no mknod here: the null device itself, beside which nothing could be made\n");
}

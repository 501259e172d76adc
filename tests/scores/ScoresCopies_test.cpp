// SPDX-License-Identifier: GPL-3.0-or-later
// Copies of the game sharing one scores.dat, as separate processes: saves at the same moment keep
// every entry, a copy killed while saving leaves the old or the new table and nothing that
// outlives the next start, and a signal ends a copy only after its save has finished.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <csignal>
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

ScoreTable tableOf(const std::vector<Row>& rows) {
  ScoreTable table;
  for (std::size_t i = 0; i < kScoreSlots; ++i) table[i] = {rows[i].name, rows[i].score};
  return table;
}

ScoreTable resetTableOf(const std::vector<Row>& rows) {
  ScoreTable table = tableOf(rows);
  for (std::size_t i = 0; i < kShownSlots; ++i) table[i] = {"No One", 0};
  return table;
}

using ScoresCopiesTest = ScoresFolderTest;

}  // namespace

TEST_F(ScoresCopiesTest, TwoCopiesEnteringAtOnceKeepBothNames) {
  // Both copies read the table before either saves; without a lock and a fresh look at the file,
  // the second save would write its old table with only its own name.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    writeFile(scoresPath(), validFileOf(sampleRows()));
    Copy alice(folder(), {"wait", "enter", "Alice", "1000"});
    Copy bob(folder(), {"wait", "enter", "Bob", "800"});
    ASSERT_TRUE(alice.waitFor("ready"));
    ASSERT_TRUE(bob.waitFor("ready"));
    alice.go();
    bob.go();
    EXPECT_EQ(alice.finish(), 0);
    EXPECT_EQ(bob.finish(), 0);

    std::vector<Row> rows = sampleRows();
    rows.insert(rows.begin(), Row{"Alice", 1000});
    rows.insert(rows.begin() + 2, Row{"Bob", 800});  // below Ann's 900
    rows.erase(rows.begin() + 10, rows.begin() + 12);
    // The spare slot holds whichever tenth entry went out last.
    const ScoreTable table = validTableIn(readFile(scoresPath()));
    for (std::size_t i = 0; i < kShownSlots; ++i) {
      EXPECT_EQ(table[i], (ScoreEntry{rows[i].name, rows[i].score})) << namesOf(table);
    }
    for (const auto& line : alice.lines()) EXPECT_EQ(line.rfind("message", 0), std::string::npos);
    for (const auto& line : bob.lines()) EXPECT_EQ(line.rfind("message", 0), std::string::npos);
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(u' ').toStdString();
  }
}

TEST_F(ScoresCopiesTest, ResetRacingANewEntryEndsAsOneAfterTheOther) {
  // Either the entry comes first and the reset clears it, or the reset comes first and the entry
  // is the one score in the reset table; never the old table brought back by a stale save.
  const ScoreTable resetFirst = [] {
    ScoreTable t = resetTableOf(sampleRows());
    t[0] = {"Bob", 800};
    t[kShownSlots] = {"No One", 0};  // the tenth "No One" went out to the spare slot
    return t;
  }();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    writeFile(scoresPath(), validFileOf(sampleRows()));
    Copy resetter(folder(), {"wait", "reset"});
    Copy bob(folder(), {"wait", "enter", "Bob", "800"});
    ASSERT_TRUE(resetter.waitFor("ready"));
    ASSERT_TRUE(bob.waitFor("ready"));
    resetter.go();
    bob.go();
    EXPECT_EQ(resetter.finish(), 0);
    EXPECT_EQ(bob.finish(), 0);
    const ScoreTable table = validTableIn(readFile(scoresPath()));
    std::vector<ScoreEntry> shown(table.begin(), table.begin() + kShownSlots);
    const bool entryFirst = std::all_of(shown.begin(), shown.end(), [](const ScoreEntry& e) {
      return e == ScoreEntry{"No One", 0};
    });
    EXPECT_TRUE(entryFirst || table == resetFirst) << namesOf(table);
  }
}

TEST_F(ScoresCopiesTest, KilledWhileSavingLeavesTheOldOrTheNewTableAndNothingAfterTheNextStart) {
  // The child saves two tables in turn as fast as it can and is killed at a random moment; the
  // longer table leaves a tail behind the shorter one, as a save that never shortens does.
  const std::string first = validFileOf(sampleRows());
  std::vector<Row> otherRows = sampleRows();
  otherRows[0] = {"Zed", 99999};
  otherRows[3].name = "A much longer name than before";
  const std::string second = validFileOf(otherRows);
  const ScoreTable firstTable = tableOf(sampleRows());
  const ScoreTable secondTable = tableOf(otherRows);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int temporariesLeft = 0;
  for (int kill = 0; kill < 30; ++kill) {
    SCOPED_TRACE(kill);
    writeFile(scoresPath(), first);
    // A table that only its owner may read: no temporary file is ever wider.
    ASSERT_EQ(::chmod(scoresPath().c_str(), 0600), 0);
    KillWhileSaving(scoresPath(), first, second, std::chrono::microseconds(delayUs(random)));
    ASSERT_FALSE(HasFatalFailure());

    const ScoreTable table = validTableIn(readFile(scoresPath()));
    EXPECT_TRUE(table == firstTable || table == secondTable) << namesOf(table);
    for (const QString& name : strayFiles()) {
      struct stat st {};
      ASSERT_EQ(::stat((folder() + "/" + name.toStdString()).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 077, 0u) << name.toStdString() << " is readable by others";
      ++temporariesLeft;
    }

    frmHiScores nextStart;
    nextStart.LoadScores();
    EXPECT_TRUE(boxes.all().empty());
    EXPECT_TRUE(nextStart.scoreTable == firstTable || nextStart.scoreTable == secondTable);
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(u' ').toStdString();
  }
  std::printf("30 kills during saves by replace: %d left a temporary file\n", temporariesLeft);
}

TEST_F(ScoresCopiesTest, EndingSignalsLetTheRunningSaveFinishAndExitCleanly) {
  struct Case {
    const char* what;
    int number;
  };
  for (const Case c : {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
    SCOPED_TRACE(c.what);
    QFile::remove(QString::fromStdString(scoresPath()));
    Copy player(folder(), {"play"});
    ASSERT_TRUE(player.waitFor("saved 3"));
    player.signal(c.number);
    EXPECT_EQ(player.finish(), 128 + c.number) << "ended by the signal instead of the loop";

    // Every entry the copy reported is on disk, and none after it: the name box open at the
    // moment of the signal saved nothing.
    std::string lastSaved;
    for (const std::string& line : player.lines()) {
      if (line.rfind("saved ", 0) == 0) lastSaved = line.substr(6);
      EXPECT_EQ(line.rfind("message", 0), std::string::npos) << line;
    }
    const ScoreTable table = validTableIn(readFile(scoresPath()));
    EXPECT_EQ(table[0].entryName, "P" + lastSaved) << namesOf(table);
    EXPECT_EQ(table[0].entryScore, std::stoi(lastSaved) * 10);
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(u' ').toStdString();
  }
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The high-score window: loading and saving scores.dat, the sort, the reset, the entry of a new
// score with its name box, and the window itself.

#include "scores/frmHiScores.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "ScoresFixtures.h"
#include "platform/AppTitle.h"
#include "platform/FileLock.h"
#include "platform/ProgramFolder.h"
#include "scores/ScoresCodec.h"
#include "scores/ScoresFile.h"
#include "support/ModalDriver.h"

using namespace fixtures;

namespace {

// The tests compare this with the entire message text, so a change of wording in the form shows up
// here. In the test of the ten saves it also marks where the message falls among the save
// failures.
const QString kInvalid = QStringLiteral("Invalid Scores file! Scores reset.");

// Ten reset slots and then the spare one. A reset leaves slot 10 alone, so a test that resets a
// loaded table passes in the spare row that table had, such as {"", -5} for the sample rows.
std::vector<Row> freshRows(Row spare = {"", 0}) {
  std::vector<Row> rows(10, Row{"No One", 0});
  rows.push_back(spare);
  return rows;
}

// Takes a copy, so a message hook can keep the state of the table at one moment while the form
// goes on changing it.
std::vector<Row> rowsOf(const ScoreTable& table) {
  std::vector<Row> rows;
  for (const ScoreEntry& e : table) rows.push_back({e.entryName, e.entryScore});
  return rows;
}

void expectTable(const ScoreTable& table, const std::vector<Row>& rows) {
  // The loop indexes rows by slot, so a list of the wrong length has to stop here. ASSERT leaves
  // only this helper; the calling test carries on.
  ASSERT_EQ(rows.size(), kScoreSlots);
  for (std::size_t i = 0; i < kScoreSlots; ++i) {
    EXPECT_EQ(table[i].entryName, rows[i].name) << "slot " << i;
    EXPECT_EQ(table[i].entryScore, rows[i].score) << "slot " << i;
  }
}

// Changes the memory only: nothing is read, saved or shown, so labels that already exist keep
// their old text until displayScores runs. The list must have a row for the spare slot too.
void setTable(frmHiScores& form, const std::vector<Row>& rows) {
  for (std::size_t i = 0; i < kScoreSlots; ++i) form.scoreTable[i] = {rows[i].name, rows[i].score};
}

// What the name box showed, and what a test answered.
struct NameBox {
  // Stays false if no name box came up, which tells "never asked" apart from "asked with empty
  // texts".
  bool shown = false;
  QString title;
  QString label;
  QString initialText;
};

// Answers the next name box: types the text (or, with direct set, puts it into the field as a
// paste would) and presses Enter; without a text it presses Cancel.
std::shared_ptr<NameBox> answerNameBox(std::optional<QString> typed, bool directSet = false) {
  // Call this before the action that opens the box: NewHighScore does not return until the box is
  // closed, so the answer has to be waiting already. The record is shared because the caller gets
  // it back empty and reads it after the callback has filled it in.
  auto seen = std::make_shared<NameBox>();
  WhenModal([seen, typed, directSet](QWidget* modal) {
    auto* box = qobject_cast<QInputDialog*>(modal);
    // Another kind of modal window is closed rather than left up, as its event loop would
    // otherwise hold the test. The record then keeps shown == false.
    if (!box) {
      modal->close();
      return;
    }
    seen->shown = true;
    seen->title = box->windowTitle();
    seen->label = box->labelText();
    auto* edit = box->findChild<QLineEdit*>();
    // The marker keeps a box without an input field from passing as one whose field starts out
    // empty.
    seen->initialText = edit ? edit->text() : QStringLiteral("<no field>");
    // No value means Cancel, while an empty QString is a value and goes on to press Enter on an
    // empty field. The two ways of giving no name are tested as separate cases.
    if (!typed) {
      box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
      return;
    }
    if (directSet) {
      // QLineEdit cuts what setText gives it to its maximum length. Raising the limit to 1,048,576
      // first lets a name of 70,000 characters through the box, so that the code behind the box
      // has to deal with it.
      edit->setMaxLength(1 << 20);
      edit->setText(*typed);
    } else {
      QTest::keyClicks(edit, *typed);
    }
    QTest::keyClick(edit, Qt::Key_Return);
  });
  return seen;
}

// Fails the test if any modal window comes up while it is armed.
class NoModal {
 public:
  // The callback records the window and closes it; the failure itself comes from the caller's
  // check of seen(). Arm it before the action under test.
  NoModal() : mArmed(std::make_shared<bool>(true)), mSeen(std::make_shared<bool>(false)) {
    // The callback holds its own shares of both flags and no pointer to this object, so it can
    // still run after the object has gone.
    WhenModal(
        [armed = mArmed, seen = mSeen](QWidget* modal) {
          // Once disarmed, a modal window belongs to a later step of the test and is left alone.
          if (!*armed) return;
          *seen = true;
          modal->close();
        },
        1000);
  }
  // Disarms the callback instead of removing it; the flag outlives this object through the
  // callback's share.
  ~NoModal() { *mArmed = false; }
  bool seen() const { return *mSeen; }

 private:
  std::shared_ptr<bool> mArmed;
  std::shared_ptr<bool> mSeen;
};

// Reads what the labels show, not the table. The label pointers are null until the form has made
// its controls, so call this only after displayScores, a reset or a showing of the window.
QStringList names(const frmHiScores& form) {
  QStringList out;
  for (QLabel* l : form.controls().lblName) out << l->text();
  return out;
}

QStringList scores(const frmHiScores& form) {
  QStringList out;
  for (QLabel* l : form.controls().lblScore) out << l->text();
  return out;
}

QStringList freshNames() {
  QStringList out;
  for (int i = 1; i <= 10; ++i) out << QString::number(i) + QStringLiteral(".No One");
  return out;
}

// A failed save: the error's description, CR LF, "Error Number: " and its errno value.
const QRegularExpression kSaveFailure(QStringLiteral("^[^\r\n]+\r\nError Number: [1-9][0-9]*$"));

using HiScoresTest = ScoresFolderTest;

}  // namespace

// --- Loading ---

TEST_F(HiScoresTest, NoFileResetsSilentlyAndWritesTheFresh130Bytes) {
  // No displayScores call is needed before the labels are read: the reset that follows a missing
  // file shows each slot, and that makes the controls.
  frmHiScores form;
  form.LoadScores();
  EXPECT_TRUE(boxes.all().empty());
  const std::string bytes = readFile(scoresPath());
  // A slot is a 2-byte length, the name and a 4-byte score. Ten times "No One" gives 10 x (2 + 6 +
  // 4) = 120, the empty spare slot adds 6 and the checksum 4, which makes 130.
  EXPECT_EQ(bytes.size(), 130u);
  EXPECT_EQ(bytes, freshFile());
  expectTable(form.scoreTable, freshRows());
  EXPECT_EQ(names(form), freshNames());
  EXPECT_EQ(scores(form), QStringList(10, QStringLiteral("0")));
  EXPECT_TRUE(strayFiles().isEmpty());
}

TEST_F(HiScoresTest, AFileThatChecksOutLoadsSilentlyAndIsLeftAsItIs) {
  struct Case {
    const char* what;
    std::string file;
  };
  for (const Case& c : {Case{"a valid file", validFileOf(sampleRows())},
                        Case{"extra bytes after the checksum", longFile()}}) {
    SCOPED_TRACE(c.what);
    writeFile(scoresPath(), c.file);
    frmHiScores form;
    form.LoadScores();
    EXPECT_TRUE(boxes.all().empty());
    expectTable(form.scoreTable, sampleRows());
    // Comparing the whole file, bytes after the checksum included, shows that a load that succeeds
    // does not write the table back.
    EXPECT_EQ(readFile(scoresPath()), c.file);
  }
}

TEST_F(HiScoresTest, ValidFileShowsItsNamesThroughTheCodePage) {
  writeFile(scoresPath(), validFileOf(sampleRows()));
  frmHiScores form;
  form.LoadScores();
  // Loading a valid file makes no labels, so the test has to ask for them before it looks at one.
  form.displayScores();
  // 0xE9 and 0xED count 233 and 237 in the checksum and show as é and í.
  EXPECT_EQ(form.controls().lblName[2]->text(), QStringLiteral("3.Jos\u00E9 Mar\u00EDa"));
  EXPECT_EQ(form.controls().lblScore[0]->text(), QStringLiteral("900"));
  EXPECT_EQ(form.controls().lblName[9]->text(), QStringLiteral("10.Jo"));
}

TEST_F(HiScoresTest, ChangedNameOrScoreByteResetsThenTellsThePlayer) {
  const std::string valid = validFileOf(sampleRows());
  // Adds up the sizes of the slots before slot s. "Ann Archer" has 10 bytes, so slot 1 starts at 2
  // + 10 + 4 = 16 and its name at 18.
  const auto slotStart = [](std::size_t s) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < s; ++i) offset += 2 + sampleRows()[i].name.size() + 4;
    return offset;
  };
  struct Case {
    const char* what;
    std::size_t slot;
    bool inName;        // a byte of the name, else of the score
    std::size_t index;  // which byte of it
    int delta;
  };
  for (const Case c : {Case{"first name byte of slot 0", 0, true, 0, 1},
                       Case{"the byte 0xE9 of slot 2", 2, true, 3, -1},
                       Case{"last name byte of slot 9", 9, true, 1, 5},
                       Case{"low score byte of slot 4", 4, false, 0, 1},
                       Case{"high score byte of slot 9", 9, false, 3, 0x40},
                       Case{"second score byte of slot 0", 0, false, 1, 0x80}}) {
    SCOPED_TRACE(c.what);
    const std::size_t nameAt = slotStart(c.slot) + 2;
    // The score follows the name directly, lowest byte first: index 0 is its low byte and index 3
    // its high one.
    const std::size_t offset =
        c.inName ? nameAt + c.index : nameAt + sampleRows()[c.slot].name.size() + c.index;
    std::string damaged = valid;
    // A check on the offset arithmetic itself: if it were off, the test would damage some other
    // byte and could still pass.
    if (c.inName && c.slot == 2 && c.index == 3) {
      ASSERT_EQ(damaged[offset], '\xE9');
    }
    // The sum is taken in int and cut back to one byte, so 0xE9 with -1 becomes 0xE8. One changed
    // byte cannot be balanced by another, so the checksum has to differ.
    damaged[offset] = static_cast<char>(damaged[offset] + c.delta);
    ASSERT_NE(damaged, valid);
    writeFile(scoresPath(), damaged);

    frmHiScores form;
    std::vector<std::vector<Row>> tableAtMessage;
    std::vector<CaughtMessage> messages;
    // A hook of the test's own, because it must look at the table while LoadScores is still inside
    // the message, not after it has returned.
    toolkit::SetMsgBoxHook([&](const QString& text, int style, const QString& caption) {
      messages.push_back({text, style, caption});
      tableAtMessage.push_back(rowsOf(form.scoreTable));
    });
    form.LoadScores();
    // The hook refers to locals of this loop turn and must not outlive them.
    toolkit::SetMsgBoxHook({});

    // Both lists are indexed below, so their length is settled first.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kInvalid);
    EXPECT_EQ(messages[0].style, toolkit::vbCritical);
    EXPECT_EQ(messages[0].caption, toolkit::AppTitle());
    // The reset came first: the message is shown over the reset table.
    const std::vector<Row> reset = freshRows({"", -5});
    // The score of -5 in the spare slot comes from the damaged file: the table is read in full
    // before the checksum is compared, and the reset then passes slot 10 by.
    expectTable(form.scoreTable, reset);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(tableAtMessage[0][i].name, "No One");
    EXPECT_EQ(names(form), freshNames());
    // Written over from the first byte; the damaged file's last bytes stay behind.
    EXPECT_EQ(readFile(scoresPath()), OverlayBytes(fileOf(reset, 5110), damaged));
  }
}

// The checksum is a plain sum over slots 0 to 9, so it does not see the order of the bytes or
// changes that cancel out. This test pins that limit down; a stronger check would refuse files
// that load today.
TEST_F(HiScoresTest, SumKeepingChangesAndTheSpareSlotAreNotDetected) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
  };
  std::vector<Row> swapped = sampleRows();
  // The same letters in another order, so the bytes of the name add up to the same number.
  swapped[0].name = "nAn Archer";
  std::vector<Row> moved = sampleRows();
  // 900 becomes 907 and 750 becomes 743. The total stays the same, and so does the order of the
  // two rows.
  moved[0].score += 7;
  moved[1].score -= 7;
  std::vector<Row> spare = sampleRows();
  spare[10] = {"Spare", 123456};
  for (const Case& c :
       {Case{"two characters swapped", swapped}, Case{"scores moved by opposite amounts", moved},
        Case{"the spare slot changed", spare}}) {
    SCOPED_TRACE(c.what);
    // The checksum is that of the unchanged rows. The load can succeed only if the changed rows
    // give the same sum.
    writeFile(scoresPath(), fileOf(c.rows, sumOf(sampleRows())));
    frmHiScores form;
    form.LoadScores();
    EXPECT_TRUE(boxes.all().empty());
    expectTable(form.scoreTable, c.rows);
  }
}

// Loading asks two questions in turn: does the stored checksum match the sum, and is it 0? Each
// can cause a reset, but only the mismatch brings a message. A 0 over a non-zero sum fails both, a
// 0 over an empty table only the second.
TEST_F(HiScoresTest, StoredChecksumZeroAndMismatchAreSeparateChecks) {
  struct Case {
    const char* what;
    std::string file;
    int invalidMessages;
  };
  std::vector<Row> emptyRows(11, Row{"", 0});
  for (const Case& c :
       {Case{"a table that sums to 0 with checksum 0: silent reset", fileOf(emptyRows, 0), 0},
        Case{"checksum 0 over a non-zero sum: reset twice, one message", fileOf(sampleRows(), 0),
             1},
        Case{"a wrong non-zero checksum: one message",
             fileOf(sampleRows(), sumOf(sampleRows()) + 1), 1},
        Case{"an empty file: silent reset", "", 0}}) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    writeFile(scoresPath(), c.file);
    frmHiScores form;
    form.LoadScores();
    EXPECT_EQ(boxes.count(kInvalid), c.invalidMessages);
    // Together with the count above, this rules out messages of another kind, such as a failed
    // save.
    EXPECT_EQ(boxes.all().size(), static_cast<std::size_t>(c.invalidMessages));
    // The spare slot is left out because it differs between the cases: the sample rows bring -5,
    // the empty files 0.
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(form.scoreTable[i], (ScoreEntry{"No One", 0}));
    // The bytes of "No One" add up to 78 + 111 + 32 + 79 + 110 + 101 = 511, and the ten zero
    // scores add nothing, so every reset table has the checksum 5110.
    EXPECT_EQ(ParseScores(readFile(scoresPath())).storedChecksum, 5110);
  }
}

TEST_F(HiScoresTest, EachResetOfLoadingSavesTenTimes) {
  // Every save fails here (no file may grow past 16 bytes), so the messages show each reset's ten
  // saves and where the invalid-file message falls between them.
  struct Case {
    const char* what;
    std::string file;
    int failuresBefore;  // save failures before "Invalid Scores file! Scores reset."
    int failuresAfter;   // and after it (or all of them, without that message)
    bool invalid;
  };
  std::vector<Row> emptyRows(11, Row{"", 0});
  for (const Case& c :
       {Case{"checksum 0 over a non-zero sum", fileOf(sampleRows(), 0), 10, 10, true},
        Case{"a wrong checksum", fileOf(sampleRows(), 1), 10, 0, true},
        Case{"checksum 0 over a sum of 0", fileOf(emptyRows, 0), 0, 10, false}}) {
    SCOPED_TRACE(c.what);
    writeFile(scoresPath(), c.file);
    boxes.clear();
    frmHiScores form;
    {
      // The limit has a block of its own, set up after the starting file is written and over
      // before the results are read, so that only the form's saves run under it.
      FileSizeLimit limit(16);
      ASSERT_TRUE(limit.active());
      form.LoadScores();
    }
    std::vector<QString> texts;
    for (const CaughtMessage& m : boxes.all()) texts.push_back(m.text);
    const auto invalidAt = std::find(texts.begin(), texts.end(), kInvalid);
    // Checked before the position is used: with no such message invalidAt is the end of the list
    // and must not count as a position.
    ASSERT_EQ(invalidAt != texts.end(), c.invalid);
    const auto before = c.invalid ? invalidAt - texts.begin() : 0;
    EXPECT_EQ(before, c.failuresBefore);
    // For checksum 0 over a non-zero sum there are 21 texts: ten failures, the message and ten
    // more. 21 - 10 - 1 leaves the 10 expected after it.
    EXPECT_EQ(static_cast<int>(texts.size()) - before - (c.invalid ? 1 : 0), c.failuresAfter);
    for (const QString& t : texts) {
      if (t != kInvalid) {
        EXPECT_TRUE(t.endsWith(QStringLiteral("\r\nError Number: ") + QString::number(EFBIG)));
      }
    }
    // A save that fails part of the way must not leave a half-written file: the old bytes are all
    // still there after up to twenty failed saves.
    EXPECT_EQ(readFile(scoresPath()), c.file);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(form.scoreTable[i], (ScoreEntry{"No One", 0}));
  }
}

TEST_F(HiScoresTest, AFileCutShortIsInvalidAndResetToTheFreshTable) {
  struct Case {
    const char* what;
    std::string file;
  };
  for (const Case& c : {
           // The checksum's two low bytes alone would read as 5110 and pass.
           Case{"the fresh file cut to 128 bytes", freshFile().substr(0, 128)},
           Case{"a name length past the end", slot("Ann", 500) + le16(0xFFFF) + "abc"},
       }) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    writeFile(scoresPath(), c.file);
    frmHiScores form;
    form.LoadScores();
    EXPECT_EQ(boxes.count(kInvalid), 1);
    EXPECT_EQ(boxes.all().size(), 1u);
    // Even the spare slot is empty here: what could be read of a short file is dropped, unlike a
    // complete file with a wrong checksum, whose spare slot survives the reset.
    expectTable(form.scoreTable, freshRows());
    // Neither short file is longer than the 130 bytes of a fresh one, so no old tail is left
    // behind and the comparison can be exact.
    EXPECT_EQ(readFile(scoresPath()), freshFile());
  }
}

TEST_F(HiScoresTest, UnreadableFileIsReportedAndNotResetOver) {
  // A folder in the file's place exists but cannot be read as a file, not even by root, so the
  // test needs no permission bits.
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(scoresPath())));
  frmHiScores form;
  form.LoadScores();
  // Exactly one message also shows that no reset was saved: its ten saves would each have failed
  // on the folder and reported it.
  ASSERT_EQ(boxes.all().size(), 1u);
  const QString text = boxes.all()[0].text;
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nError Number: ") + QString::number(EISDIR)))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString(scoresPath()))) << text.toStdString();
  EXPECT_EQ(boxes.count(kInvalid), 0);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(scoresPath())).isDir());
  // The game goes on with a fresh table in memory.
  expectTable(form.scoreTable, freshRows());
  EXPECT_EQ(names(form), freshNames());
}

TEST_F(HiScoresTest, ReadOnlyFileLoadsAndItsSaveIsReported) {
  writeFile(scoresPath(), validFileOf(sampleRows()));
  // Only the file's own mode changes, not the folder's, so the EACCES expected below comes from
  // the file being read-only.
  ASSERT_EQ(::chmod(scoresPath().c_str(), 0444), 0);
  frmHiScores form;
  form.LoadScores();
  EXPECT_TRUE(boxes.all().empty());
  expectTable(form.scoreTable, sampleRows());
  // The skip comes after the loading checks, so these still run for root, whom the mode bits do
  // not hold back.
  if (!permissionsApply()) GTEST_SKIP() << "permissions do not stop root from saving";
  answerNameBox(QStringLiteral("Max"));
  form.NewHighScore(1000);
  ASSERT_EQ(boxes.all().size(), 1u);
  EXPECT_TRUE(
      boxes.all()[0].text.endsWith(QStringLiteral("\r\nError Number: ") + QString::number(EACCES)));
  // The entry stays in memory although its save failed, so the player sees it for the rest of the
  // session.
  EXPECT_EQ(form.scoreTable[0], (ScoreEntry{"Max", 1000}));
  EXPECT_EQ(readFile(scoresPath()), validFileOf(sampleRows()));
}

// --- Where the file lives ---

TEST_F(HiScoresTest, UnwritableProgramFolderKeepsScoresInTheUserDataFolder) {
  // A program folder path that is a file cannot be written, not even by root.
  const std::string notAFolder = folder() + "/installed";
  writeFile(notAFolder, "x");
  toolkit::SetProgramFolder(notAFolder);
  {
    frmHiScores form;
    form.LoadScores();
    EXPECT_TRUE(boxes.all().empty());
    EXPECT_EQ(readFile(appDataScoresPath()), freshFile());
    answerNameBox(QStringLiteral("Kim"));
    form.NewHighScore(70);
  }
  // A second form starts with an empty table, so Kim can only come from the file in the user data
  // folder.
  frmHiScores again;
  again.LoadScores();
  EXPECT_TRUE(boxes.all().empty());
  EXPECT_EQ(again.scoreTable[0], (ScoreEntry{"Kim", 70}));
  // The file standing in for the program folder is neither replaced nor turned into a folder.
  EXPECT_EQ(readFile(notAFolder), "x");
}

TEST_F(HiScoresTest, ReadOnlyProgramFolderIsReadUntilTheUserDataFolderHasAFile) {
  if (!permissionsApply()) GTEST_SKIP() << "permissions do not stop root";
  writeFile(scoresPath(), validFileOf(sampleRows()));
  // The folder can still be searched and read but takes no new file, so loading works there while
  // saving has to go elsewhere. The mode is put back at the end.
  ASSERT_EQ(::chmod(folder().c_str(), 0555), 0);
  {
    frmHiScores form;
    form.LoadScores();
    expectTable(form.scoreTable, sampleRows());
    answerNameBox(QStringLiteral("Top"));
    form.NewHighScore(5000);
  }
  ::chmod(folder().c_str(), 0755);
  EXPECT_TRUE(boxes.all().empty());
  // The score went to the other folder, so the program folder's own file keeps its old bytes.
  EXPECT_EQ(readFile(scoresPath()), validFileOf(sampleRows()));
  ::chmod(folder().c_str(), 0555);
  frmHiScores again;
  again.LoadScores();
  EXPECT_EQ(again.scoreTable[0], (ScoreEntry{"Top", 5000}));
  // Ann Archer in second place shows that the new file carries on the table read from the program
  // folder and was not started from a fresh one.
  EXPECT_EQ(again.scoreTable[1], (ScoreEntry{"Ann Archer", 900}));
  ::chmod(folder().c_str(), 0755);
}

TEST_F(HiScoresTest, NowhereToSaveReportsEverySaveAndKeepsTheTable) {
  const std::string notAFolder = folder() + "/installed";
  writeFile(notAFolder, "x");
  toolkit::SetProgramFolder(notAFolder);
  QDir().mkpath(QFileInfo(mAppData).path());
  // The user data folder's path is taken by a plain file as well, so the second choice fails like
  // the first.
  writeFile(appDataFolder(), "not a folder either");
  frmHiScores form;
  form.LoadScores();
  // The reset saves once per slot, and each save reports its failure.
  ASSERT_EQ(boxes.all().size(), 10u);
  for (const CaughtMessage& m : boxes.all()) {
    EXPECT_TRUE(kSaveFailure.match(m.text).hasMatch()) << m.text.toStdString();
    EXPECT_EQ(m.caption, toolkit::AppTitle());
  }
  expectTable(form.scoreTable, freshRows());
  EXPECT_EQ(names(form), freshNames());
}

// --- Saving ---

TEST_F(HiScoresTest, FailedSaveIsReportedAndTheTableKept) {
  writeFile(scoresPath(), validFileOf(sampleRows()));
  frmHiScores form;
  form.LoadScores();
  // The file is swapped for a folder only after loading, so loading succeeds and the save alone
  // meets the error.
  QFile::remove(QString::fromStdString(scoresPath()));
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(scoresPath())));
  answerNameBox(QStringLiteral("Max"));
  form.NewHighScore(1000);
  ASSERT_EQ(boxes.all().size(), 1u);
  const CaughtMessage& m = boxes.all()[0];
  EXPECT_TRUE(m.text.endsWith(QStringLiteral("\r\nError Number: ") + QString::number(EISDIR)))
      << m.text.toStdString();
  EXPECT_TRUE(kSaveFailure.match(m.text).hasMatch());
  EXPECT_EQ(m.style, toolkit::vbOKOnly);
  EXPECT_EQ(m.caption, toolkit::AppTitle());
  std::vector<Row> expected = sampleRows();
  // The new row makes twelve. Max is at 0, the old slots 0 to 9 are at 1 to 10 and the spare one
  // is at 11. Taking out index 10 drops the old tenth and puts the spare row back in slot 10.
  expected.insert(expected.begin(), Row{"Max", 1000});
  expected.erase(expected.begin() + 10);  // "Jo" was the tenth and is gone
  expectTable(form.scoreTable, expected);
  EXPECT_TRUE(strayFiles().isEmpty());
}

TEST_F(HiScoresTest, ShorterTableWrittenOverALongerFileKeepsItsTail) {
  writeFile(scoresPath(), longFile());
  frmHiScores form;
  form.LoadScores();
  form.mnuReset_Click();
  // The checksum ends the part of the file that counts. What follows it is left from the longer
  // table, and the silent load below shows that it is ignored.
  EXPECT_EQ(readFile(scoresPath()), OverlayBytes(fileOf(freshRows({"", -5}), 5110), longFile()));
  frmHiScores again;
  again.LoadScores();
  EXPECT_TRUE(boxes.all().empty());
  expectTable(again.scoreTable, freshRows({"", -5}));
}

TEST_F(HiScoresTest, ResetSavesAndShowsAfterEverySlot) {
  frmHiScores form;
  std::vector<Row> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({"P" + std::to_string(i), 100 - i});
  rows.push_back({"Spare", -1});
  setTable(form, rows);
  // Puts the old names on the labels first; without this there would be no difference to see
  // between slots already shown and slots still to come.
  form.displayScores();
  // Every save fails, so each of the ten saves shows where the reset had got to.
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(scoresPath())));
  std::vector<QStringList> labelsAtSave;
  toolkit::SetMsgBoxHook(
      [&](const QString&, int, const QString&) { labelsAtSave.push_back(names(form)); });
  // trigger() runs the whole reset before it returns, so all ten messages are in when the next
  // line is reached.
  form.controls().mnuReset->trigger();
  toolkit::SetMsgBoxHook({});
  ASSERT_EQ(labelsAtSave.size(), 10u);
  for (std::size_t k = 0; k < 10; ++k) {
    // Saved after slot k was reset, before it was shown; the slots before it are shown reset.
    for (qsizetype i = 0; i < static_cast<qsizetype>(k); ++i)
      EXPECT_EQ(labelsAtSave[k][i], freshNames()[i]);
    // For k = 3 the labels of slots 0 to 2 read "No One" while label 3 still says "4.P3". That
    // holds only if each slot is reset, saved and shown before the next one is touched.
    EXPECT_EQ(labelsAtSave[k][static_cast<qsizetype>(k)],
              QString::number(k + 1) + QStringLiteral(".P") + QString::number(k));
  }
  EXPECT_EQ(names(form), freshNames());
  EXPECT_EQ(form.scoreTable[10], (ScoreEntry{"Spare", -1}));
}

// --- Sorting and new entries ---

TEST_F(HiScoresTest, SortKeepsTheOrderOfItsLoopsAmongEqualScores) {
  // Equal scores end up in an order that depends on how the sort swaps, and players see it, so a
  // stable library sort in its place would fail here.
  struct Case {
    std::vector<Row> before;
    std::string after;
  };
  const auto rowsFrom = [](std::string names, std::vector<int32_t> values) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < names.size(); ++i) rows.push_back({names.substr(i, 1), values[i]});
    rows.push_back({"", 0});
    return rows;
  };
  // In the first case N (150) changes places with C, the first 100, which lands in slot 9. Later C
  // (100) changes places with F (0) in slot 5, which gives ABNDECGHIF. A stable sort would give
  // ABNCDEFGHI.
  for (const Case& c :
       {Case{rowsFrom("ABCDEFGHIN", {300, 200, 100, 100, 100, 0, 0, 0, 0, 150}), "ABNDECGHIF"},
        Case{rowsFrom("ABCDEFGHIN", {300, 200, 100, 100, 100, 50, 0, 0, 0, 100}), "ABCDENFHIG"}}) {
    frmHiScores form;
    setTable(form, c.before);
    form.sort();
    std::string order;
    for (std::size_t i = 0; i < 10; ++i) order += form.scoreTable[i].entryName;
    EXPECT_EQ(order, c.after);
    EXPECT_EQ(form.scoreTable[10], ScoreEntry{});
    for (std::size_t i = 0; i + 1 < kScoreSlots; ++i) {
      EXPECT_GE(form.scoreTable[i].entryScore, form.scoreTable[i + 1].entryScore);
    }
  }
}

TEST_F(HiScoresTest, ScoreThatDoesNotBeatTheTenthIsNotEntered) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    int32_t score;
  };
  // The tenth of the sample rows has 10 points and that of a fresh table 0. An equal score is
  // turned away just like a lower one.
  for (const Case& c :
       {Case{"equal to the tenth", sampleRows(), 10}, Case{"0 into a fresh table", freshRows(), 0},
        Case{"below the tenth", sampleRows(), -3}}) {
    SCOPED_TRACE(c.what);
    frmHiScores form;
    setTable(form, c.rows);
    // With the file gone beforehand, its mere existence at the end would prove a save.
    QFile::remove(QString::fromStdString(scoresPath()));
    NoModal noPrompt;
    form.NewHighScore(c.score);
    EXPECT_FALSE(noPrompt.seen());
    expectTable(form.scoreTable, c.rows);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(scoresPath()))) << "saved";
  }
}

TEST_F(HiScoresTest, NewScoreAsksTheNameSortsAndSaves) {
  struct Case {
    const char* what;
    std::optional<QString> typed;
    bool directSet;
    std::string stored;
    QString shown;
  };
  // Cancel and an empty field both become "Anonymous", but three spaces count as a name and
  // nothing is trimmed. The euro sign is stored as the single byte 0x80, and a letter the code
  // page has no byte for becomes "?".
  for (const Case& c :
       {Case{"a name", QStringLiteral("Winner"), false, "Winner", QStringLiteral("1.Winner")},
        Case{"Cancel", std::nullopt, false, "Anonymous", QStringLiteral("1.Anonymous")},
        Case{"OK with an empty field", QString(), false, "Anonymous",
             QStringLiteral("1.Anonymous")},
        Case{"three spaces", QStringLiteral("   "), false, "   ", QStringLiteral("1.   ")},
        Case{"spaces kept as typed", QStringLiteral(" Bo b "), false, " Bo b ",
             QStringLiteral("1. Bo b ")},
        Case{"markup is a name like any", QStringLiteral("<b>Bold</b>"), false, "<b>Bold</b>",
             QStringLiteral("1.<b>Bold</b>")},
        Case{"Windows-1252 letters", QStringLiteral("Zo\u00EB \u20AC"), true, "Zo\xEB \x80",
             QStringLiteral("1.Zo\u00EB \u20AC")},
        Case{"letters the code page lacks", QStringLiteral("\u9CE5 bird"), true, "? bird",
             QStringLiteral("1.? bird")}}) {
    SCOPED_TRACE(c.what);
    // Removes what the case before saved, so that each one starts from a fresh table and 50 points
    // always reach the first place.
    QFile::remove(QString::fromStdString(scoresPath()));
    frmHiScores form;
    form.LoadScores();  // a fresh table
    const auto box = answerNameBox(c.typed, c.directSet);
    form.NewHighScore(50);
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(box->title, QStringLiteral("New High Score!"));
    EXPECT_EQ(box->label, QStringLiteral("Enter Name:"));
    EXPECT_EQ(box->initialText, QString());
    // 50 into a fresh table becomes the first of ten, the nine "No One" below it.
    std::vector<Row> expected = freshRows();
    expected.insert(expected.begin(), Row{c.stored, 50});
    expected.erase(expected.begin() + 10);
    expectTable(form.scoreTable, expected);
    form.displayScores();
    EXPECT_EQ(form.controls().lblName[0]->text(), c.shown);
    EXPECT_EQ(form.controls().lblScore[0]->text(), QStringLiteral("50"));
    // Saved: the file reads back the same, without a message.
    EXPECT_TRUE(boxes.all().empty());
    // Reads through a new form: the one that made the entry would show it even if nothing had been
    // saved.
    frmHiScores again;
    again.LoadScores();
    EXPECT_TRUE(boxes.all().empty());
    expectTable(again.scoreTable, expected);
  }
}

TEST_F(HiScoresTest, NameLongerThanTheFileCanHoldIsCut) {
  frmHiScores form;
  form.LoadScores();
  // The last argument lifts the field's own limit, so all 70,000 characters leave the box and the
  // cut to 65,535, the largest 16-bit length, has to happen behind it.
  answerNameBox(QString(70000, QLatin1Char('n')), true);
  form.NewHighScore(9);
  EXPECT_EQ(form.scoreTable[0].entryName, std::string(65535, 'n'));
  frmHiScores again;
  again.LoadScores();
  EXPECT_TRUE(boxes.all().empty());
  // A length that did not fit its two bytes would shift everything after it in the file, so
  // reading the entry back equal is the real test of the cut.
  EXPECT_EQ(again.scoreTable[0], form.scoreTable[0]);
}

TEST_F(HiScoresTest, NameBoxHoldsEveryNameTheFileCanHold) {
  // The input field alone stops at 32,767 characters; a pasted name as long as the file's 16-bit
  // length allows is kept whole, and one longer still is cut by the box to that length.
  struct Case {
    int pasted;
    std::size_t stored;
  };
  // 40,000 lies above the field's usual limit of 32,767 and must come through whole. 65,536 is one
  // more than the file can hold and loses its last character.
  for (const Case c : {Case{65535, 65535}, Case{40000, 40000}, Case{65536, 65535}}) {
    SCOPED_TRACE(c.pasted);
    QFile::remove(QString::fromStdString(scoresPath()));
    frmHiScores form;
    form.LoadScores();
    int maxLength = 0;
    WhenModal([&](QWidget* modal) {
      auto* field = modal->findChild<QLineEdit*>();
      ASSERT_TRUE(field);
      // Read before the text is set and without changing it: this is the limit that the form gave
      // the field.
      maxLength = field->maxLength();
      field->setText(QString(c.pasted, QLatin1Char('n')));
      QTest::keyClick(field, Qt::Key_Return);
    });
    form.NewHighScore(7);
    EXPECT_EQ(maxLength, 65535);
    EXPECT_EQ(form.scoreTable[0].entryName, std::string(c.stored, 'n'));
    frmHiScores again;
    again.LoadScores();
    EXPECT_EQ(again.scoreTable[0], form.scoreTable[0]);
  }
}

// --- Copies sharing one file ---

TEST_F(HiScoresTest, ChangeIsMergedIntoWhatAnotherCopySavedMeanwhile) {
  // Two copies load the same table; the first changes it and saves, then the second makes its
  // change over the saved table rather than its own old one.
  struct Case {
    const char* what;
    std::function<void(frmHiScores&)> first;
    std::function<void(frmHiScores&)> second;
    std::vector<Row> shown;  // slots 0 to 9 afterwards, in the file and in the second copy
    Row spare;
  };
  const auto enter = [](const char* name, int32_t score) {
    // The answer is set up inside the returned function, right before the score is offered, so
    // that each copy's box gets its own name.
    return [name, score](frmHiScores& form) {
      answerNameBox(QString::fromLatin1(name));
      form.NewHighScore(score);
    };
  };
  const auto reset = [](frmHiScores& form) { form.mnuReset_Click(); };
  const std::vector<Row> s = sampleRows();
  const Row noOne{"No One", 0};
  // When an entry is merged, the row it pushes out of the ten ends up in the spare slot, s[8] in
  // the first case. Without a merge the old tenth is dropped and the spare slot stays as it was.
  // In the second case Bob's 20 beats the old tenth (10) but not the saved one, so Bob himself
  // lands there.
  const std::vector<Case> cases = {
      {"both entries are kept",
       enter("Alice", 1000),
       enter("Bob", 800),
       {{"Alice", 1000}, s[0], {"Bob", 800}, s[1], s[2], s[3], s[4], s[5], s[6], s[7]},
       s[8]},
      {"an entry that no longer enters is left out",
       enter("Alice", 1000),
       enter("Bob", 20),
       {{"Alice", 1000}, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]},
       {"Bob", 20}},
      {"an entry after a reset",
       reset,
       enter("Bob", 800),
       {{"Bob", 800}, noOne, noOne, noOne, noOne, noOne, noOne, noOne, noOne, noOne},
       noOne},
      {"a reset keeps the spare slot that the other copy saved",
       [](frmHiScores& form) {
         form.scoreTable[10] = {"Spare", -7};
         form.SaveScores();
       },
       reset,
       std::vector<Row>(10, noOne),
       {"Spare", -7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(scoresPath(), validFileOf(sampleRows()));
    frmHiScores one;
    frmHiScores two;
    one.LoadScores();
    // Both copies must have loaded before either makes a change; otherwise the second would know
    // of the first one's entry without any merge.
    two.LoadScores();
    c.first(one);
    c.second(two);
    EXPECT_TRUE(boxes.all().empty());
    std::vector<Row> expected = c.shown;
    expected.push_back(c.spare);
    // The merged table has to replace the second copy's own in memory as well, or its next save
    // would work from the old one.
    expectTable(two.scoreTable, expected);
    frmHiScores later;
    later.LoadScores();
    expectTable(later.scoreTable, expected);
  }
}

TEST_F(HiScoresTest, FileThatIsNotValidOrUnchangedIsNotMerged) {
  // The copy's own table is saved over a file that another hand damaged, and over one that holds
  // the table it read: only a valid file that differs is a change of another copy.
  for (const bool damaged : {true, false}) {
    SCOPED_TRACE(damaged ? "damaged" : "unchanged");
    writeFile(scoresPath(), validFileOf(sampleRows()));
    frmHiScores form;
    form.LoadScores();
    if (damaged) {
      std::vector<Row> other = sampleRows();
      other[0] = {"Mallory", 5000};
      // A checksum that is off by one makes the file invalid. Mallory's 5000 would top the table
      // if the rows were merged all the same.
      writeFile(scoresPath(), fileOf(other, sumOf(other) + 1));
    }
    answerNameBox(QStringLiteral("Max"));
    form.NewHighScore(1000);
    std::vector<Row> expected = sampleRows();
    expected.insert(expected.begin(), Row{"Max", 1000});
    // In the unchanged case this is the sign that nothing was merged: Jo is gone and not in the
    // spare slot, where a merge would have put him.
    expected.erase(expected.begin() + 10);
    expectTable(form.scoreTable, expected);
    EXPECT_EQ(ParseScores(readFile(scoresPath())).table, form.scoreTable);
  }
}

TEST_F(HiScoresTest, SaveFailsWhenAnotherCopyKeepsTheLock) {
  writeFile(scoresPath(), validFileOf(sampleRows()));
  frmHiScores form;
  form.LoadScores();
  // A second lock object in this process plays the other copy, so the lock must also exclude
  // another holder within one process. It stays in scope until the test ends and so covers the
  // whole save.
  FileLock otherCopy;
  int error = 0;
  ASSERT_EQ(otherCopy.lock(scoresPath() + ".lock", false, std::chrono::milliseconds(0), error),
            FileLock::Outcome::Held);
  answerNameBox(QStringLiteral("Max"));
  form.NewHighScore(1000);
  ASSERT_EQ(boxes.all().size(), 1u);
  const QString text = boxes.all()[0].text;
  EXPECT_TRUE(kSaveFailure.match(text).hasMatch()) << text.toStdString();
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("Could not save \"") + QString::fromStdString(scoresPath())))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("Error Number: ") + QString::number(EWOULDBLOCK)));
  EXPECT_EQ(form.scoreTable[0], (ScoreEntry{"Max", 1000})) << "the table in memory is kept";
  // The table is written only under the lock; without it the file keeps its old bytes.
  EXPECT_EQ(readFile(scoresPath()), validFileOf(sampleRows()));
}

TEST_F(HiScoresTest, StartUpMessagesWaitForThePlayerWithoutHoldingTheLock) {
  // While "Invalid Scores file!" or an unreadable file's message is up, another copy can save.
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "unreadable" : "invalid");
    QFile::remove(QString::fromStdString(scoresPath()));
    if (unreadable) {
      ASSERT_TRUE(QDir().mkdir(QString::fromStdString(scoresPath())));
    } else {
      writeFile(scoresPath(), fileOf(sampleRows(), 1));
    }
    std::vector<FileLock::Outcome> otherCopy;
    toolkit::SetMsgBoxHook([&](const QString&, int, const QString&) {
      // Tries for the lock at the moment the message is up. With no waiting time it gets Held only
      // if the form has already let go.
      FileLock lock;
      int error = 0;
      otherCopy.push_back(
          lock.lock(scoresPath() + ".lock", false, std::chrono::milliseconds(0), error));
    });
    frmHiScores form;
    form.LoadScores();
    toolkit::SetMsgBoxHook({});
    // Comparing the whole list also checks that there was exactly one message.
    EXPECT_EQ(otherCopy, std::vector<FileLock::Outcome>{FileLock::Outcome::Held});
  }
}

TEST_F(HiScoresTest, StartUpRemovesWhatAKilledSaveLeft) {
  writeFile(scoresPath(), validFileOf(sampleRows()));
  // The first 40 bytes of a table, under a temporary name beside the real file, look like a save
  // that was stopped half-way. The real file stays complete and is the one to load.
  writeFile(scoresPath() + ".tmp-999999-0", validFileOf(sampleRows()).substr(0, 40));
  frmHiScores form;
  form.LoadScores();
  EXPECT_TRUE(boxes.all().empty());
  expectTable(form.scoreTable, sampleRows());
  EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(u' ').toStdString();
}

TEST_F(HiScoresTest, OddFileInPlaceIsReportedAndStartUpFinishes) {
  // A FIFO (which would block an open for ever) and a link to a device: one message naming the
  // file and what it is, a fresh table in memory, and the thing itself left as it is.
  struct Case {
    const char* what;
    std::function<int()> make;
    const char* named;
  };
  const std::string node = folder() + "/node";
  for (const Case& c :
       {Case{"a FIFO", [&] { return ::mkfifo(scoresPath().c_str(), 0666); }, "a named pipe (FIFO)"},
        Case{"a link to a device",
             [&] {
               if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                 return -1;
               }
               return ::symlink(node.c_str(), scoresPath().c_str());
             },
             "a character device"}}) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    QFile::remove(QString::fromStdString(scoresPath()));
    QFile::remove(QString::fromStdString(node));
    if (c.make() != 0) {
      // Making a device node takes a privilege that most accounts lack, so the case is passed over
      // then. errno is read straight after the failed call, before another call can change it.
      if (errno == EPERM) continue;
      FAIL() << std::strerror(errno);
    }
    struct stat before {};
    // stat follows the link, so for the second case this describes the device node. If a save put
    // a plain file in place of the link, the inode compared below would differ.
    ASSERT_EQ(::stat(scoresPath().c_str(), &before), 0);
    frmHiScores form;
    form.LoadScores();
    // An ordinary reset would try ten saves and bring ten more messages, so a single one shows
    // that loading gave up on the file at once.
    ASSERT_EQ(boxes.all().size(), 1u);
    const QString text = boxes.all()[0].text;
    EXPECT_TRUE(text.contains(QString::fromStdString(scoresPath()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(c.named))) << text.toStdString();
    EXPECT_TRUE(kSaveFailure.match(text).hasMatch()) << text.toStdString();
    expectTable(form.scoreTable, freshRows());
    // Play goes on: a new entry is kept in memory, its failed save reported.
    answerNameBox(QStringLiteral("Max"));
    form.NewHighScore(10);
    EXPECT_EQ(form.scoreTable[0], (ScoreEntry{"Max", 10}));
    // One message from loading and one from this entry's save.
    EXPECT_EQ(boxes.all().size(), 2u);
    struct stat after {};
    ASSERT_EQ(::stat(scoresPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

// --- The window ---

TEST_F(HiScoresTest, WindowIsLaidOutInTwipsAtTheScreensDensity) {
  frmHiScores form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("High Scores"));
  EXPECT_FALSE(form.windowIcon().isNull());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  form.show();
  // The sizes are read only once the window is really up, when its layout has been carried out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";

  // A twip is 1/1440 inch. At 96 dpi a pixel is 15 twips, so the width of 4308 twips is 287.2 and
  // rounds to 287, and the height of 5976 is 398.4 and rounds to 398.
  const auto px = [](int twips, int dpi) {
    return static_cast<int>(std::lround(twips * static_cast<double>(dpi) / 1440));
  };
  // Each axis has its own density, so widths and heights must not share one factor.
  const int dx = form.logicalDpiX();
  const int dy = form.logicalDpiY();
  EXPECT_EQ(form.controls().client->size(), QSize(px(4308, dx), px(5976, dy)));
  EXPECT_GE(form.controls().client->y(), form.controls().menuBar->height())
      << "the client area is below the menu";
  EXPECT_EQ(form.controls().lblName[9]->geometry(),
            QRect(px(360, dx), px(5040, dy), px(2292, dx), px(252, dy)));
  EXPECT_EQ(form.controls().lblScore[0]->geometry(),
            QRect(px(2880, dx), px(1800, dy), px(972, dx), px(252, dy)));
  EXPECT_EQ(form.controls().cmdClose->geometry(),
            QRect(px(1320, dx), px(5520, dy), px(1692, dx), px(372, dy)));
  EXPECT_EQ(form.controls().Bird1->pos(), QPoint(px(360, dx), px(120, dy)));
  // Only the picture's position follows the density; its pixmap keeps its own size in pixels.
  EXPECT_EQ(form.controls().Bird1->pixmap().size(), QSize(242, 100));
  for (std::size_t i = 0; i < kShownSlots; ++i) {
    // Names are whatever players type. With Qt's automatic text format a name like "<b>Bold</b>"
    // would be drawn as markup instead of being shown as entered.
    EXPECT_EQ(form.controls().lblName[i]->textFormat(), Qt::PlainText);
    EXPECT_EQ(form.controls().lblScore[i]->textFormat(), Qt::PlainText);
    EXPECT_EQ(form.controls().lblName[i]->frameShape(), QFrame::Box);
  }
  EXPECT_EQ(form.controls().cmdClose->text(), QStringLiteral("Close"));
  // Being the default button is what lets Enter close the window.
  EXPECT_TRUE(form.controls().cmdClose->isDefault());

  EXPECT_EQ(form.controls().mnuScores->title(), QStringLiteral("&Scores"));
  const QList<QAction*> items = form.controls().mnuScores->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("&Reset"));
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text(), QStringLiteral("&Exit"));
  for (QAction* item : items) {
    EXPECT_TRUE(item->shortcut().isEmpty());
    EXPECT_FALSE(item->isCheckable());
    EXPECT_TRUE(item->isEnabled());
  }
}

TEST_F(HiScoresTest, ControlsAreMadeAtTheirFirstNeedAndShowTheTableAtOnce) {
  struct Way {
    const char* what;
    std::function<void(frmHiScores&)> need;
  };
  // Three ways in which the controls can be needed first. The modal one looks at the labels from
  // inside exec(), which shows that they are filled by the time the window is up and not only
  // after it closes.
  const std::vector<Way> ways = {
      {"displayScores", [](frmHiScores& form) { form.displayScores(); }},
      {"showing", [](frmHiScores& form) { form.show(); }},
      {"a modal showing",
       [](frmHiScores& form) {
         WhenModal([&form](QWidget*) {
           ASSERT_NE(form.controls().lblName[0], nullptr);
           EXPECT_EQ(form.controls().lblName[0]->text(), QStringLiteral("1.Ann Archer"));
           form.controls().cmdClose->click();
         });
         form.exec();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    writeFile(scoresPath(), validFileOf(sampleRows()));
    frmHiScores form;
    form.LoadScores();
    // A null pointer here means that loading at start-up did not pay for a window that may never
    // be opened. Title and icon, checked below, are there without the controls.
    EXPECT_EQ(form.controls().lblName[0], nullptr) << "a valid file needs no label";
    EXPECT_EQ(form.controls().cmdClose, nullptr);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("High Scores"));
    EXPECT_FALSE(form.windowIcon().isNull());
    way.need(form);
    ASSERT_NE(form.controls().lblName[9], nullptr);
    EXPECT_EQ(names(form)[0], QStringLiteral("1.Ann Archer"));
    EXPECT_EQ(scores(form)[0], QStringLiteral("900"));
    // The Close button is the only push button, so counting these shows whether the controls were
    // built a second time.
    EXPECT_EQ(form.findChildren<QPushButton*>().size(), 1) << "made once";
    form.displayScores();
    EXPECT_EQ(form.findChildren<QPushButton*>().size(), 1) << "and only once";
  }
}

TEST_F(HiScoresTest, DisplayScoresFillsTheTwentyLabels) {
  frmHiScores form;
  // Works on a form that has loaded nothing: the slots are empty, so only the place number and its
  // dot are shown.
  form.displayScores();
  EXPECT_EQ(form.controls().lblName[9]->text(), QStringLiteral("10."))
      << "Form_Load shows the empty table";
  std::vector<Row> rows = sampleRows();
  // The lowest 32-bit score. It is written as a difference because 2147483648 does not fit an int,
  // so putting a minus sign before it would not give an int constant.
  rows[3] = {"<i>&amp;</i>", -2147483647 - 1};
  // The spare slot gets the highest score and is not sorted in, so it would stand out if the
  // display went one slot too far or sorted for itself.
  rows[10] = {"Never shown", 99999};
  setTable(form, rows);
  form.displayScores();
  EXPECT_EQ(form.controls().lblName[0]->text(), QStringLiteral("1.Ann Archer"));
  EXPECT_EQ(form.controls().lblName[3]->text(), QStringLiteral("4.<i>&amp;</i>"));
  EXPECT_EQ(form.controls().lblScore[3]->text(), QStringLiteral("-2147483648"));
  EXPECT_EQ(form.controls().lblScore[1]->text(), QStringLiteral("750"));
  EXPECT_EQ(form.controls().lblName[9]->text(), QStringLiteral("10.Jo"));
  EXPECT_EQ(form.controls().lblScore[9]->text(), QStringLiteral("10"));
  for (QLabel* l : form.findChildren<QLabel*>()) {
    EXPECT_FALSE(l->text().contains(QStringLiteral("Never shown")));
  }
}

TEST_F(HiScoresTest, ShowingOrFocusingTheWindowRefreshesIt) {
  frmHiScores form;
  setTable(form, sampleRows());
  form.show();
  EXPECT_EQ(form.controls().lblName[0]->text(), QStringLiteral("1.Ann Archer"));
  // Writes to the table behind the window's back; the label keeps the old name until something
  // makes it refresh.
  form.scoreTable[0].entryName = "Changed";
  QEvent activate(QEvent::WindowActivate);
  // Sent directly, so it is handled before the next line and does not depend on the platform
  // really giving the window the focus.
  QCoreApplication::sendEvent(&form, &activate);
  EXPECT_EQ(form.controls().lblName[0]->text(), QStringLiteral("1.Changed"));
}

TEST_F(HiScoresTest, CloseEnterEscapeAndExitHideTheModalWindow) {
  frmHiScores form;
  const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> ways = {
      {"Close clicked",
       [&](QWidget*) { QTest::mouseClick(form.controls().cmdClose, Qt::LeftButton); }},
      {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }},
      {"Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"Exit chosen", [&](QWidget*) { form.controls().mnuExit->trigger(); }},
      {"close box", [](QWidget* w) { w->close(); }},
  };
  for (const auto& [what, press] : ways) {
    SCOPED_TRACE(what);
    bool wasModal = false;
    // The init-capture makes a copy of press, since C++17 does not let a lambda capture a
    // structured binding itself.
    WhenModal([&, press = press](QWidget* w) {
      wasModal = (w == &form);
      press(w);
    });
    // The same form is run for each way in turn, so each way of closing must leave it fit to be
    // shown again.
    form.exec();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(form.isVisible());
  }
  // The window is only hidden, and shows again.
  setTable(form, sampleRows());
  WhenModal([&](QWidget*) { form.controls().cmdClose->click(); });
  form.exec();
  EXPECT_EQ(form.controls().lblName[0]->text(), QStringLiteral("1.Ann Archer"));
}

TEST_F(HiScoresTest, ResetFromTheMenuEmptiesTheTableAtOnce) {
  writeFile(scoresPath(), validFileOf(sampleRows()));
  frmHiScores form;
  form.LoadScores();
  form.displayScores();
  form.controls().mnuReset->trigger();
  EXPECT_TRUE(boxes.all().empty());
  EXPECT_EQ(names(form), freshNames());
  EXPECT_EQ(scores(form), QStringList(10, QStringLiteral("0")));
  // The menu's reset covers the ten visible slots only; the spare row read from the file stays in
  // memory and is saved along with them.
  EXPECT_EQ(form.scoreTable[10], (ScoreEntry{"", -5}));
  EXPECT_EQ(readFile(scoresPath()),
            OverlayBytes(fileOf(freshRows({"", -5}), 5110), validFileOf(sampleRows())));
}

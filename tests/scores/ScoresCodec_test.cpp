// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of scores.dat: the layout, the checksum and reading damaged files.

#include "scores/ScoresCodec.h"

#include <gtest/gtest.h>

#include <climits>

#include "ScoresFixtures.h"

using namespace fixtures;

namespace {

// Fills the slots from the first on; slots past the last row keep their cleared value. The table
// has kScoreSlots places, so rows must not hold more than that.
ScoreTable tableOf(const std::vector<Row>& rows) {
  ScoreTable table;
  for (std::size_t i = 0; i < rows.size(); ++i) table[i] = {rows[i].name, rows[i].score};
  return table;
}

ScoreTable freshTable() {
  ScoreTable table;
  // The spare slot after the shown ones stays cleared; in the file it is a zero length and a zero
  // score, six bytes.
  for (std::size_t i = 0; i < kShownSlots; ++i) table[i] = {"No One", 0};
  return table;
}

}  // namespace

TEST(ScoresCodec, FreshTableIsThe130ByteFileWithChecksum5110) {
  const ScoreTable table = freshTable();
  // The bytes of "No One" add up to 78 + 111 + 32 + 79 + 110 + 101 = 511, so ten of them with
  // score 0 give 5110. In the file they take 10 * (2 + 6 + 4) = 120 bytes, the spare slot 6 and
  // the sum 4, together 130.
  EXPECT_EQ(ChecksumOf(table), 5110);
  const std::string bytes = SerializeScores(table, ChecksumOf(table));
  EXPECT_EQ(bytes.size(), kFreshScoresFileBytes);
  EXPECT_EQ(bytes, freshFile());
}

TEST(ScoresCodec, ValidFileReadsBackAndWritesBackByteForByte) {
  const std::string bytes = validFileOf(sampleRows());
  const ParsedScores parsed = ParseScores(bytes);
  ASSERT_TRUE(parsed.complete);
  EXPECT_EQ(parsed.bytesRead, bytes.size());
  EXPECT_EQ(parsed.table, tableOf(sampleRows()));
  EXPECT_EQ(parsed.storedChecksum, sumOf(sampleRows()));
  EXPECT_EQ(ChecksumOf(parsed.table), parsed.storedChecksum);
  EXPECT_EQ(SerializeScores(parsed.table, parsed.storedChecksum), bytes);
}

TEST(ScoresCodec, ChecksumCountsNameBytesFrom0To255) {
  // With char signed, "é" (0xE9) would count -23 and make a valid file look damaged.
  ScoreTable table;
  table[0] = {"\xE9\xFF\x80", 0};
  EXPECT_EQ(ChecksumOf(table), 0xE9 + 0xFF + 0x80);
  table[10] = {"ignored", 1000};  // the spare slot is not covered
  EXPECT_EQ(ChecksumOf(table), 0xE9 + 0xFF + 0x80);
}

TEST(ScoresCodec, ChecksumWrapsAt32Bits) {
  std::vector<Row> rows(11, Row{"", 0});
  rows[0].score = INT32_MAX;
  rows[1].score = INT32_MAX;
  rows[2] = {"A", INT32_MIN};
  // Twice INT32_MAX is 4294967294, which wraps to -2; "A" adds 65, and INT32_MIN then brings the
  // sum to -2147483585.
  EXPECT_EQ(ChecksumOf(tableOf(rows)), sumOf(rows));
  const ParsedScores parsed = ParseScores(validFileOf(rows));
  EXPECT_EQ(parsed.storedChecksum, ChecksumOf(parsed.table));
}

TEST(ScoresCodec, EverySingleChangedNameOrScoreByteChangesTheSum) {
  const std::vector<Row> rows = sampleRows();
  const std::string valid = validFileOf(rows);
  std::size_t offset = 0;
  int checked = 0;
  // Slot 10 is left out because the sum does not cover it. Length bytes are stepped over because a
  // changed length would shift the fields behind it.
  for (std::size_t s = 0; s < 10; ++s) {
    offset += 2;  // the length field
    const std::size_t fieldBytes = rows[s].name.size() + 4;
    for (std::size_t k = 0; k < fieldBytes; ++k, ++checked) {
      // No delta is a multiple of 256 (0xFF steps a byte back by one), so the byte really changes.
      // A score byte moves the sum by that change times 1, 256, 65536 or 16777216, which cannot
      // wrap round to 0 in 32 bits.
      for (int delta : {1, 0x80, 0xFF}) {
        std::string damaged = valid;
        damaged[offset + k] = static_cast<char>(damaged[offset + k] + delta);
        const ParsedScores parsed = ParseScores(damaged);
        ASSERT_TRUE(parsed.complete);
        EXPECT_NE(ChecksumOf(parsed.table), parsed.storedChecksum)
            << "slot " << s << " byte " << k << " delta " << delta;
      }
    }
    offset += fieldBytes;
  }
  // The ten scores alone make 40 bytes, so a higher count shows that name bytes were tried as
  // well.
  EXPECT_GT(checked, 40);
}

TEST(ScoresCodec, TrailingBytesAreIgnored) {
  // The explicit length keeps the literal's closing NUL as the eleventh byte.
  const std::string bytes = freshFile() + std::string("\x01\x02garbage\xFF", 11);
  const ParsedScores parsed = ParseScores(bytes);
  EXPECT_TRUE(parsed.complete);
  EXPECT_EQ(parsed.bytesRead, kFreshScoresFileBytes);
  EXPECT_EQ(parsed.storedChecksum, 5110);
  EXPECT_EQ(parsed.table, freshTable());
}

TEST(ScoresCodec, PartlyPresentFieldKeepsItsClearedValue) {
  const std::string fresh = freshFile();
  struct Case {
    std::size_t length;
    std::size_t namesRead;  // slots whose name is wholly present
    int32_t checksum;
  };
  // A fresh slot is 12 bytes: a cut at 7 lacks the name's last byte, 9 has the name and one score
  // byte, 13 has half of slot 1's length. The slots end at 126, so 128 and 129 cut into the
  // checksum.
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{7, 0, 0}, Case{9, 1, 0}, Case{12, 1, 0},
                       Case{13, 1, 0}, Case{120, 10, 0}, Case{125, 10, 0}, Case{126, 11, 0},
                       Case{128, 11, 0}, Case{129, 11, 0}, Case{130, 11, 5110}}) {
    SCOPED_TRACE(c.length);
    const ParsedScores parsed = ParseScores(std::string_view(fresh).substr(0, c.length));
    // Cut to 128 bytes, the checksum's two low bytes alone would read as 5110.
    EXPECT_EQ(parsed.storedChecksum, c.checksum);
    EXPECT_EQ(parsed.complete, c.length == 130);
    for (std::size_t s = 0; s < kScoreSlots; ++s) {
      const bool whole = s < c.namesRead;
      // Slot 10 has an empty name in the fresh file, so it looks the same read or unread.
      EXPECT_EQ(parsed.table[s].entryName, whole && s < 10 ? "No One" : "") << "slot " << s;
      EXPECT_EQ(parsed.table[s].entryScore, 0);
    }
  }
  // A name that is whole while its score is cut keeps the name and a score of 0.
  const std::string cut = slot("Ann", 77).substr(0, 2 + 3 + 2);
  const ParsedScores parsed = ParseScores(cut);
  EXPECT_EQ(parsed.table[0].entryName, "Ann");
  EXPECT_EQ(parsed.table[0].entryScore, 0);
  // Only whole fields count: 2 length bytes and 3 name bytes, not the 2 bytes of the cut score.
  EXPECT_EQ(parsed.bytesRead, 5u);
}

TEST(ScoresCodec, NameRunningPastTheEndStaysEmptyAndReadingStops) {
  // Slot 1 claims 65535 name bytes; only a few follow, among them what looks like more slots.
  const std::string bytes = slot("Ann", 500) + le16(0xFFFF) + slot("Bob", 400) + le32(7);
  const ParsedScores parsed = ParseScores(bytes);
  EXPECT_FALSE(parsed.complete);
  EXPECT_EQ(parsed.table[0].entryName, "Ann");
  EXPECT_EQ(parsed.table[0].entryScore, 500);
  for (std::size_t s = 1; s < kScoreSlots; ++s) {
    EXPECT_EQ(parsed.table[s], ScoreEntry{}) << "slot " << s;
  }
  EXPECT_EQ(parsed.storedChecksum, 0);
  // Ann's slot is 2 + 3 + 4 = 9 bytes. Slot 1's length field is whole but not counted, because its
  // name is not there.
  EXPECT_EQ(parsed.bytesRead, 9u);
}

TEST(ScoresCodec, LongestNameIsReadAndLongerNamesAreStoredCut) {
  std::vector<Row> rows(11, Row{"", 0});
  rows[0] = {std::string(65535, 'x'), 1};
  const ParsedScores parsed = ParseScores(validFileOf(rows));
  ASSERT_TRUE(parsed.complete);
  EXPECT_EQ(parsed.table[0].entryName.size(), 65535u);

  ScoreTable table;
  table[0] = {std::string(70000, 'y'), 3};
  const std::string bytes = SerializeScores(table, ChecksumOf(table));
  // 65535 is the most a 16-bit length can say. The other ten slots are empty and take 6 bytes
  // each.
  EXPECT_EQ(bytes.size(), 2 + 65535 + 4 + 10 * 6 + 4u);
  const ParsedScores reread = ParseScores(bytes);
  ASSERT_TRUE(reread.complete);
  EXPECT_EQ(reread.table[0].entryName, std::string(65535, 'y'));
  // The sum was taken from the table with all 70000 characters, so ChecksumOf must count only the
  // 65535 that get stored: 65535 * 121 + 3 = 7929738. Counting the rest would make a freshly saved
  // file look damaged.
  EXPECT_EQ(ChecksumOf(reread.table), reread.storedChecksum);
}

TEST(ScoresCodec, SlotTenIsAlwaysWritten) {
  ScoreTable table = freshTable();
  table[10] = {"Zed", -40};
  const std::string bytes = SerializeScores(table, 5110);
  // Ten fresh slots end at byte 120 and Zed's slot takes 9, which moves the checksum to 129. Its
  // value stays 5110, as the spare slot is not summed.
  EXPECT_EQ(bytes.substr(120, 9), slot("Zed", -40));
  EXPECT_EQ(bytes.substr(129), le32(5110));
}

TEST(ScoresCodec, OverlayKeepsTheOldTail) {
  // The result is as long as the longer argument: three new bytes, then the old bytes from index 3
  // on.
  EXPECT_EQ(OverlayBytes("abc", "0123456"), "abc3456");
  EXPECT_EQ(OverlayBytes("abcdef", "012"), "abcdef");
  EXPECT_EQ(OverlayBytes("abc", ""), "abc");
}

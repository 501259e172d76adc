// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of scores.dat: per slot a 16-bit length, that many name bytes and a 32-bit score,
// eleven slots, then a 32-bit checksum; every number little-endian, no header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scores/ScoreEntry.h"

// The longest name the 16-bit length can describe; longer names are stored cut to this.
constexpr std::size_t kMaxNameBytes = 65535;
// The most bytes a reader ever looks at: eleven slots with the longest names and the checksum.
// Anything beyond is trailing bytes that are ignored.
constexpr std::size_t kMaxScoresFileBytes = kScoreSlots * (2 + kMaxNameBytes + 4) + 4;
// What a fresh table ("No One" with 0 ten times, an empty spare slot) occupies.
constexpr std::size_t kFreshScoresFileBytes = 130;

// The name bytes that the file holds for an entry (at most kMaxNameBytes of them).
std::string_view StoredName(const ScoreEntry& entry);

// The sum over slots 0 to 9 of every name byte (0 to 255) and the score, wrapping at 32 bits as
// two's complement: a damaged file whose scores leave the 32-bit range still gives a defined sum.
int32_t ChecksumOf(const ScoreTable& table);

struct ParsedScores {
  ScoreTable table;  // what was read; everything the file does not hold is empty / 0
  int32_t storedChecksum = 0;
  std::size_t bytesRead = 0;  // the bytes of whole fields taken from the start of the input
  bool complete = false;      // all eleven slots and the checksum were present
};

// Reads slots 0 to 10 and the checksum in order, stopping at the first field that is not wholly
// present: that field and all after it keep their cleared value (a name whose length runs past
// the end stays empty). Never allocates more than the input holds.
ParsedScores ParseScores(std::string_view bytes);

// The eleven slots and the checksum as the file holds them (at least 50 bytes).
std::string SerializeScores(const ScoreTable& table, int32_t checksum);

// What writing newBytes over an old file from its first byte leaves: the file is never
// shortened, so the old bytes beyond the new ones stay.
std::string OverlayBytes(std::string_view newBytes, std::string_view oldFile);

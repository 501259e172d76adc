// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One slot of the high-score table, and the table of eleven slots.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct ScoreEntry {
  // The name as stored in scores.dat: raw Windows-1252 bytes, one per character, decoded only
  // for display so that every byte counts 0 to 255 in the checksum.
  std::string entryName;
  int32_t entryScore = 0;

  bool operator==(const ScoreEntry&) const = default;
};

// Slots 0 to 9 are the ten best scores; slot 10 is the spare slot that is saved and sorted but
// never shown, never reset and not covered by the checksum.
constexpr std::size_t kScoreSlots = 11;
constexpr std::size_t kShownSlots = 10;
using ScoreTable = std::array<ScoreEntry, kScoreSlots>;

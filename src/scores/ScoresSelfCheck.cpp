// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/ScoresSelfCheck.h"

#include "scores/Cp1252.h"
#include "scores/ScoresCodec.h"

std::string CheckScoresBytes(std::string_view bytes) {
  const ParsedScores parsed = ParseScores(bytes);
  if (parsed.bytesRead > bytes.size()) return "read past the end";
  std::size_t nameBytes = 0;
  for (const ScoreEntry& entry : parsed.table) {
    if (entry.entryName.size() > kMaxNameBytes) return "a name longer than its length field";
    nameBytes += entry.entryName.size();
    if (EncodeCp1252(DecodeCp1252(entry.entryName)) != entry.entryName) {
      return "a name does not survive decoding and encoding";
    }
  }
  if (nameBytes > bytes.size()) return "names hold more bytes than the file";
  if (!parsed.complete && parsed.storedChecksum != 0) return "a checksum from a partial file";

  const std::string written = SerializeScores(parsed.table, parsed.storedChecksum);
  if (parsed.complete && written != bytes.substr(0, parsed.bytesRead)) {
    return "a whole file is not written back byte for byte";
  }

  // Saving what was read over the same file and reading it again gives the same table and a
  // checksum that matches it, however much of the old file stays behind.
  const std::string saved =
      OverlayBytes(SerializeScores(parsed.table, ChecksumOf(parsed.table)), bytes);
  if (saved.size() < bytes.size()) return "a save shortened the file";
  const ParsedScores reread = ParseScores(saved);
  if (!reread.complete || reread.table != parsed.table) return "a saved table reads back changed";
  if (reread.storedChecksum != ChecksumOf(reread.table)) return "a saved checksum does not match";
  return {};
}

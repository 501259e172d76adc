// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/ScoresCodec.h"

#include <algorithm>

#include "platform/LittleEndian.h"

namespace {

// Turns score file bytes into a table and back. A cursor takes one field at a time, and a read
// that finds too few bytes left returns false without moving, so ParseScores can stop there and
// return what it has. The checksum and the writer both take names through StoredName, so an
// overlong name is summed as it is written.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : mBytes(bytes) {}

  std::size_t position() const { return mPos; }

  bool readU16(uint16_t& value) {
    // The position never passes the end, so this subtraction cannot wrap below zero.
    if (mBytes.size() - mPos < 2) return false;
    value = littleendian::Get16(here());
    mPos += 2;
    return true;
  }

  bool readI32(int32_t& value) {
    if (mBytes.size() - mPos < 4) return false;
    value = static_cast<int32_t>(littleendian::Get32(here()));  // two's complement, as stored
    mPos += 4;
    return true;
  }

  bool readBytes(std::size_t count, std::string& out) {
    if (mBytes.size() - mPos < count) return false;
    out.assign(mBytes.substr(mPos, count));
    mPos += count;
    return true;
  }

 private:
  const uint8_t* here() const { return reinterpret_cast<const uint8_t*>(mBytes.data() + mPos); }

  std::string_view mBytes;
  std::size_t mPos = 0;
};

void appendU16(std::string& out, uint16_t value) {
  littleendian::Put16(out, value);
}

void appendI32(std::string& out, int32_t value) {
  littleendian::Put32(out, static_cast<uint32_t>(value));
}

}  // namespace

std::string_view StoredName(const ScoreEntry& entry) {
  return std::string_view(entry.entryName).substr(0, kMaxNameBytes);
}

int32_t ChecksumOf(const ScoreTable& table) {
  // Unsigned, because signed overflow would be undefined.
  uint32_t sum = 0;
  for (std::size_t slot = 0; slot < kShownSlots; ++slot) {
    // Without the cast, byte 0xE9 would add -23 instead of 233 where char is signed.
    for (char c : StoredName(table[slot])) sum += static_cast<unsigned char>(c);
    sum += static_cast<uint32_t>(table[slot].entryScore);
  }
  return static_cast<int32_t>(sum);
}

ParsedScores ParseScores(std::string_view bytes) {
  ParsedScores parsed;
  Reader reader(bytes);
  for (ScoreEntry& entry : parsed.table) {
    uint16_t length = 0;
    std::string name;
    if (!reader.readU16(length) || !reader.readBytes(length, name)) return parsed;
    entry.entryName = std::move(name);
    // Counted before the score is read: input ending after length 3 and "Bob" keeps the name, with
    // bytesRead 5 and score 0.
    parsed.bytesRead = reader.position();
    int32_t score = 0;
    if (!reader.readI32(score)) return parsed;
    entry.entryScore = score;
    parsed.bytesRead = reader.position();
  }
  int32_t checksum = 0;
  if (!reader.readI32(checksum)) return parsed;
  parsed.storedChecksum = checksum;
  parsed.bytesRead = reader.position();
  parsed.complete = true;
  return parsed;
}

std::string SerializeScores(const ScoreTable& table, int32_t checksum) {
  std::string out;
  // Starts with the checksum's 4 bytes; a fresh table gives 4 + 10 * (2 + 6 + 4) + 6 = 130.
  std::size_t size = 4;
  for (const ScoreEntry& entry : table) size += 2 + StoredName(entry).size() + 4;
  out.reserve(size);
  for (const ScoreEntry& entry : table) {
    const std::string_view name = StoredName(entry);
    appendU16(out, static_cast<uint16_t>(name.size()));
    out += name;
    appendI32(out, entry.entryScore);
  }
  appendI32(out, checksum);
  return out;
}

std::string OverlayBytes(std::string_view newBytes, std::string_view oldFile) {
  std::string out(newBytes);
  // With 130 new bytes over 200 old ones, old bytes 130 to 199 follow.
  if (oldFile.size() > newBytes.size()) out += oldFile.substr(newBytes.size());
  return out;
}

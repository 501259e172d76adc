#include "scores/ScoresCodec.h"

#include <algorithm>

namespace {

class Reader {
 public:
  explicit Reader(std::string_view bytes) : mBytes(bytes) {}

  std::size_t position() const { return mPos; }

  bool readU16(uint16_t& value) {
    if (mBytes.size() - mPos < 2) return false;
    value = static_cast<uint16_t>(byteAt(0) | (byteAt(1) << 8));
    mPos += 2;
    return true;
  }

  bool readI32(int32_t& value) {
    if (mBytes.size() - mPos < 4) return false;
    const uint32_t bits = byteAt(0) | (byteAt(1) << 8) | (byteAt(2) << 16) | (byteAt(3) << 24);
    value = static_cast<int32_t>(bits);  // two's complement, as the file stores it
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
  uint32_t byteAt(std::size_t offset) const {
    return static_cast<unsigned char>(mBytes[mPos + offset]);
  }

  std::string_view mBytes;
  std::size_t mPos = 0;
};

void appendU16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void appendI32(std::string& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((bits >> shift) & 0xFF);
}

}  // namespace

std::string_view StoredName(const ScoreEntry& entry) {
  return std::string_view(entry.entryName).substr(0, kMaxNameBytes);
}

int32_t ChecksumOf(const ScoreTable& table) {
  uint32_t sum = 0;
  for (std::size_t slot = 0; slot < kShownSlots; ++slot) {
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
  if (oldFile.size() > newBytes.size()) out += oldFile.substr(newBytes.size());
  return out;
}

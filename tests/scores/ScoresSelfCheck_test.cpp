// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz target's entry, run over a fixed set of damaged files.

#include "scores/ScoresSelfCheck.h"

#include <gtest/gtest.h>

#include "ScoresFixtures.h"

using namespace fixtures;

namespace {

// A fixed sequence of bytes (xorshift), the same on every run.
class Bytes {
 public:
  unsigned char next() {
    mState ^= mState << 13;
    mState ^= mState >> 7;
    mState ^= mState << 17;
    return static_cast<unsigned char>(mState >> 24);
  }

 private:
  uint64_t mState = 0x9E3779B97F4A7C15ull;
};

std::vector<std::string> damagedFiles() {
  std::vector<std::string> corpus;
  const std::string fresh = freshFile();
  const std::string sample = validFileOf(sampleRows());
  for (std::size_t n = 0; n <= fresh.size(); ++n) corpus.push_back(fresh.substr(0, n));
  for (std::size_t n = 0; n <= sample.size(); ++n) corpus.push_back(sample.substr(0, n));
  for (std::size_t i = 0; i < sample.size(); ++i) {
    for (int v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::string damaged = sample;
      damaged[i] = static_cast<char>(v);
      corpus.push_back(damaged);
    }
  }
  // Every name length claiming the most, in the whole file and cut short.
  std::size_t at = 0;
  for (const Row& r : sampleRows()) {
    std::string damaged = sample;
    damaged.replace(at, 2, le16(0xFFFF));
    corpus.push_back(damaged);
    corpus.push_back(damaged + std::string(70000, 'z'));
    at += 2 + r.name.size() + 4;
  }
  corpus.push_back(longFile());
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::vector<Row> bytesRows(11, Row{"", 0});
  bytesRows[4].name = all;
  bytesRows[10].name = all;
  corpus.push_back(validFileOf(bytesRows));
  std::vector<Row> longest(11, Row{std::string(65535, '\xE9'), INT32_MAX});
  corpus.push_back(validFileOf(longest) + "tail");
  Bytes random;
  for (std::size_t n = 0; n < 300; ++n) {
    std::string noise;
    for (std::size_t k = 0; k < n * 7 % 1500; ++k) noise += static_cast<char>(random.next());
    corpus.push_back(noise);
    // Noise after a plausible start, so reading gets past the first slots.
    corpus.push_back(sample.substr(0, n % sample.size()) + noise);
  }
  return corpus;
}

}  // namespace

TEST(ScoresSelfCheck, HoldsForAFixedCorpusOfDamagedFiles) {
  const std::vector<std::string> corpus = damagedFiles();
  ASSERT_GT(corpus.size(), 1000u);
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    ASSERT_EQ(CheckScoresBytes(corpus[i]), "")
        << "input " << i << ", " << corpus[i].size() << " bytes";
  }
}

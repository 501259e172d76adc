// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Random.h"

#include <ctime>
#include <deque>
#include <random>

namespace {

// The module's own generator state: one engine, the queue of scripted draws and the draw counter.
// A 64-bit Mersenne Twister gives the same sequence for a seed on every platform, which the
// uniform-real distributions of the standard library do not promise.
struct RandomSource {
  std::mt19937_64 engine;
  std::deque<double> scripted;
  int draws = 0;
};

RandomSource& source() {
  static RandomSource s;
  return s;
}

}  // namespace

double Rnd() {
  RandomSource& s = source();
  ++s.draws;
  if (!s.scripted.empty()) {
    const double r = s.scripted.front();
    s.scripted.pop_front();
    return r;
  }
  // The top 53 bits as a fraction of 2^53: every double in [0, 1) of that grid, never 1.
  return static_cast<double>(s.engine() >> 11) * 0x1.0p-53;
}

void Randomize(uint32_t seed) {
  source().engine.seed(seed);
}

uint32_t SecondsSinceMidnight() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

void ScriptRnd(const std::vector<double>& nextDraws) {
  RandomSource& s = source();
  s.scripted.insert(s.scripted.end(), nextDraws.begin(), nextDraws.end());
}

void ClearScriptedRnd() {
  source().scripted.clear();
}

int TakeRndCount() {
  RandomSource& s = source();
  const int n = s.draws;
  s.draws = 0;
  return n;
}

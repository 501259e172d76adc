#pragma once
// The game's sounds, synthesised: the gun (shot, reload, empty click), seven bird calls and four
// explosions, as 16-bit stereo PCM at 22050 Hz. Noise comes from fixed seeds, so every build
// writes the same bytes.

#include <cstdint>
#include <vector>

namespace sfx {

constexpr int kSampleRate = 22050;
constexpr int kChannels = 2;
// Every sound is scaled so its loudest sample sits at -1 dBFS: loud, with room to spare.
constexpr double kPeakDb = -1.0;

// Two channels of float samples, nominally within [-1, 1].
struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
  int frames() const { return int(left.size()); }
};

Stereo GunFire();
Stereo GunCock();
Stereo GunEmpty();
// Bird calls 1 to 7.
Stereo BirdCall(int number);
// Explosions 1 to 4.
Stereo Explosion(int number);

// Scales the sound to its peak level, ramps its very ends to zero and interleaves it as 16-bit
// samples (left, right, left, ...), rounding to nearest.
std::vector<int16_t> ToPcm16(const Stereo& sound, double peakDb = kPeakDb);

}  // namespace sfx

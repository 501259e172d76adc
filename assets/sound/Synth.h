// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's sounds, synthesised: the gun (shot, reload, empty click), seven bird calls and four
// explosions, as 16-bit stereo PCM at 22050 Hz. Noise comes from fixed seeds, so every build
// writes the same bytes.

#include <cstdint>
#include <vector>

namespace sfx {

constexpr int kSampleRate = 22050;
constexpr int kChannels = 2;
// A sound's level is the RMS of its loudest 50 ms over both channels, in dBFS (relative to a
// full-scale square wave). The game plays every sound at full volume and the mixer adds them with
// saturation, so these levels are the whole mix.
constexpr double kLevelWindowSeconds = 0.05;

// Two channels of float samples at any scale, and the level ToPcm16 gives them.
struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
  double levelDb = -100.0;
  int frames() const { return int(left.size()); }
};

Stereo GunFire();
Stereo GunCock();
Stereo GunEmpty();
// Bird calls 1 to 7.
Stereo BirdCall(int number);
// Explosions 1 to 4.
Stereo Explosion(int number);

// Ramps the sound's very ends to zero, scales it so that its loudest 50 ms have its level, and
// interleaves it as 16-bit samples (left, right, left, ...), rounding to nearest.
std::vector<int16_t> ToPcm16(const Stereo& sound);

}  // namespace sfx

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
// The game plays every sound at full volume and the mixer adds them, so each sound's level is set
// here, by its momentary loudness (Analysis.h) as a player hears it, relative to the shot's.
// The shot's own loudness, the loudest 400 ms on full-range playback, in LUFS:
constexpr double kShotLoudness = -20.0;

// Two channels of float samples, and the gain ToPcm16 gives them (1.0: full scale at 1.0).
struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
  double gain = 1.0;
  int frames() const { return static_cast<int>(left.size()); }
};

Stereo GunFire();
Stereo GunCock();
Stereo GunEmpty();
// Bird calls 1 to 7.
Stereo BirdCall(int number);
// Explosions 1 to 4.
Stereo Explosion(int number);

// Scales the sound by its gain and interleaves it as 16-bit samples (left, right, left, ...),
// rounding to nearest.
std::vector<int16_t> ToPcm16(const Stereo& sound);

}  // namespace sfx

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Measuring a sound as a player hears it: loudness after ITU-R BS.1770 (K-weighted, the loudest
// 400 ms), on full-range playback and on a laptop's small speakers, and the few spectral figures
// that tell a crack from a thud. The generator sets every level with these; the tests and the
// sound sheet read the written files back with them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sfx {

// Two channels of samples, full scale at 1.0.
struct Channels {
  std::vector<double> left;
  std::vector<double> right;
  int rate = 22050;
  size_t frames() const { return left.size(); }
};

// Interleaved 16-bit stereo (left, right, ...), as a wave file holds it.
Channels FromPcm16(const std::vector<int16_t>& interleaved, int rate);

// Full range: the sound as it is. SmallSpeaker: through two second-order Butterworth high-pass
// stages at 200 Hz, a laptop speaker that gives almost nothing below 200 Hz.
enum class Playback { FullRange, SmallSpeaker };

// Momentary loudness, the loudest 400 ms: K-weighting (the two BS.1770 stages, designed for the
// sound's rate), the mean square over a 400 ms window sliding sample by sample, summed over both
// channels, -0.691 + 10 log10 of it. Silence pads both ends, so a sound shorter than the window is
// heard followed by silence. In LUFS; -200 for silence.
double MomentaryLoudness(const Channels& sound, Playback playback);

// Integrated loudness of a long stretch (BS.1770 gating: 400 ms blocks every 100 ms, absolute gate
// -70 LUFS, relative gate -10 LU), in LUFS.
double IntegratedLoudness(const Channels& sound);

// The power spectrum of the sum of both channels over frames [from, from + length), Hann-windowed
// and zero-padded to a power of two: bin k is k * rate / size Hz, k up to size / 2.
struct Spectrum {
  std::vector<double> power;
  double binHz = 0;
};
Spectrum PowerSpectrum(const Channels& sound, size_t from, size_t length);

// The power-weighted mean frequency of a spectrum, in Hz.
double Centroid(const Spectrum& spectrum);
// The share of a spectrum's power above the frequency, 0 to 1.
double ShareAbove(const Spectrum& spectrum, double hz);

// The pitch contour of a call: 20 ms Hann frames every 10 ms, for the frames within 20 dB of the
// loudest; in each, the strongest partial above 150 Hz (interpolated between bins).
struct PitchContour {
  std::vector<double> hz;  // per loud frame, in order
  // The power-weighted share of the loud frames' power that lies outside 0.75 to 1.25 times that
  // frame's strongest partial: near 0 for a bare sine however it glides, larger with harmonics or
  // noise.
  double beyondStrongest = 0;
  // The highest over the lowest frequency of the contour.
  double span() const;
  // The share of steps between neighbouring loud frames in which the pitch moves by 0.5 % or more.
  double moving() const;
};
PitchContour TrackPitch(const Channels& sound);

}  // namespace sfx

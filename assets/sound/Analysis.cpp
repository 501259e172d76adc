// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/Analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace sfx {
namespace {

// A second-order section, direct form I.
struct Section {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  // The last two inputs and outputs carry over from sample to sample, so each channel needs its
  // own copy of a section, fed strictly in order.
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double operator()(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The two K-weighting stages of BS.1770 (a high shelf of about +4 dB above 1.5 kHz, and the RLB
// high-pass near 38 Hz), from their analogue prototypes by the bilinear transform, so that any
// rate gets the same curve the recommendation tabulates for 48 kHz.
std::vector<Section> KWeighting(int rate) {
  std::vector<Section> stages(2);
  {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    // The tangent makes up for the bilinear transform's bending of the frequency axis, so the
    // corner lands on f0 whatever the rate.
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    Section& s = stages[0];
    s.b0 = (vh + vb * k / q + k * k) / a0;
    s.b1 = 2.0 * (k * k - vh) / a0;
    s.b2 = (vh - vb * k / q + k * k) / a0;
    s.a1 = 2.0 * (k * k - 1.0) / a0;
    s.a2 = (1.0 - k / q + k * k) / a0;
  }
  {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    Section& s = stages[1];
    // These three sum to zero, which blocks a constant offset. They are not divided by a0, so the
    // gain at half the sample rate is a0 itself, about 1.01 at 22050 Hz.
    s.b0 = 1.0;
    s.b1 = -2.0;
    s.b2 = 1.0;
    s.a1 = 2.0 * (k * k - 1.0) / a0;
    s.a2 = (1.0 - k / q + k * k) / a0;
  }
  return stages;
}

// A second-order Butterworth high-pass (Q = 1/sqrt 2), in the usual biquad form.
Section HighPass(int rate, double hz) {
  const double w = 2.0 * std::numbers::pi * hz / rate;
  const double alpha = std::sin(w) / std::numbers::sqrt2;  // sin w / (2 Q)
  const double c = std::cos(w);
  const double a0 = 1.0 + alpha;
  Section s;
  s.b0 = (1.0 + c) / 2.0 / a0;
  s.b1 = -(1.0 + c) / a0;
  s.b2 = (1.0 + c) / 2.0 / a0;
  s.a1 = -2.0 * c / a0;
  s.a2 = (1.0 - alpha) / a0;
  return s;
}

// One channel through the playback model and the K-weighting, squared; `tail` frames of silence
// follow the sound so that the filters' ringing is counted.
std::vector<double> WeightedSquares(const std::vector<double>& channel, int rate, Playback playback,
                                    size_t tail) {
  std::vector<Section> chain;
  if (playback == Playback::SmallSpeaker) {
    chain.push_back(HighPass(rate, 200.0));
    chain.push_back(HighPass(rate, 200.0));
  }
  for (const Section& s : KWeighting(rate)) chain.push_back(s);
  std::vector<double> out(channel.size() + tail);
  for (size_t i = 0; i < out.size(); ++i) {
    double v = i < channel.size() ? channel[i] : 0.0;
    for (Section& s : chain) v = s(v);
    out[i] = v * v;
  }
  return out;
}

// Turns a K-weighted mean square, summed over the channels, into LUFS: 0.1 gives -10.691. The -200
// stands in for the logarithm of zero.
double ToLufs(double meanSquare) {
  return meanSquare > 0 ? -0.691 + 10.0 * std::log10(meanSquare) : -200.0;
}

size_t Window400(int rate) {
  return static_cast<size_t>(std::lround(0.4 * rate));
}

}  // namespace

Channels FromPcm16(const std::vector<int16_t>& interleaved, int rate) {
  Channels c;
  c.rate = rate;
  // An odd sample left at the end has no partner and is dropped.
  for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    c.left.push_back(interleaved[i] / 32768.0);
    c.right.push_back(interleaved[i + 1] / 32768.0);
  }
  return c;
}

// Keeps a running sum of both channels' weighted squares and remembers its highest value. The
// right channel is read at the left one's indices, so both must be equally long.
double MomentaryLoudness(const Channels& sound, Playback playback) {
  const size_t window = Window400(sound.rate);
  const std::vector<double> l = WeightedSquares(sound.left, sound.rate, playback, window);
  const std::vector<double> r = WeightedSquares(sound.right, sound.rate, playback, window);
  // Silence before the sound: the window slides in from the left, so every position counts.
  double sum = 0, loudest = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    sum += l[i] + r[i];
    // From here on the frame that entered one window length ago leaves, so the sum spans exactly
    // one window.
    if (i >= window) sum -= l[i - window] + r[i - window];
    loudest = std::max(loudest, sum);
  }
  // The divisor is the whole window even for a short sound: a steady 200 ms tone reads about 3 LU
  // below the same tone lasting 400 ms.
  return ToLufs(loudest / double(window));
}

double IntegratedLoudness(const Channels& sound) {
  const size_t window = Window400(sound.rate);
  const size_t hop = window / 4;
  const std::vector<double> l = WeightedSquares(sound.left, sound.rate, Playback::FullRange, 0);
  const std::vector<double> r = WeightedSquares(sound.right, sound.rate, Playback::FullRange, 0);
  // prefix[i] holds the sum of the first i frames, so a block's sum is one subtraction instead of
  // 400 ms of additions.
  std::vector<double> prefix(l.size() + 1, 0.0);
  for (size_t i = 0; i < l.size(); ++i) prefix[i + 1] = prefix[i] + l[i] + r[i];
  std::vector<double> blocks;
  // Only whole blocks count; a sound shorter than 400 ms yields none and ends as -200.
  for (size_t at = 0; at + window <= l.size(); at += hop)
    blocks.push_back((prefix[at + window] - prefix[at]) / double(window));
  // Averages the power of the blocks louder than the gate, not their decibel values; 0 means that
  // no block passed.
  auto gatedMean = [&](double gateLufs) {
    double sum = 0;
    size_t count = 0;
    for (double b : blocks)
      if (ToLufs(b) > gateLufs) {
        sum += b;
        ++count;
      }
    return count ? sum / double(count) : 0.0;
  };
  const double absolute = gatedMean(-70.0);
  if (absolute <= 0) return -200.0;
  // The second gate hangs from the first result: a first mean of -23 LUFS admits blocks above -33.
  // The loudest block is never below the mean, so at least one passes.
  return ToLufs(gatedMean(ToLufs(absolute) - 10.0));
}

Spectrum PowerSpectrum(const Channels& sound, size_t from, size_t length) {
  // A 441-frame stretch grows to 512 points, which at 22050 Hz makes bins about 43 Hz wide.
  size_t size = 1;
  while (size < length) size *= 2;
  std::vector<std::complex<double>> x(size);
  for (size_t i = 0; i < length; ++i) {
    const size_t at = from + i;
    // Frames past the end read as silence, so callers may ask for more than the sound holds.
    // Adding the channels cancels whatever is in opposite phase.
    const double v = at < sound.frames() ? sound.left[at] + sound.right[at] : 0.0;
    const double hann =
        length > 1 ? 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(length - 1))
                   : 1.0;
    x[i] = v * hann;
  }
  // Iterative radix-2 transform.
  for (size_t i = 1, j = 0; i < size; ++i) {
    // j counts upward with its bits mirrored, carrying from the top bit down: for 8 points it runs
    // 4, 2, 6, 1, 5, 3, 7.
    size_t bit = size >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  // Each pass joins neighbouring transforms of len / 2 points into ones of len points, which works
  // only on the mirrored order made above.
  for (size_t len = 2; len <= size; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / double(len));
    for (size_t i = 0; i < size; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
  Spectrum s;
  s.binHz = double(sound.rate) / double(size);
  s.power.resize(size / 2 + 1);
  for (size_t k = 0; k < s.power.size(); ++k) s.power[k] = std::norm(x[k]);
  return s;
}

double Centroid(const Spectrum& spectrum) {
  double weighted = 0, total = 0;
  for (size_t k = 0; k < spectrum.power.size(); ++k) {
    weighted += double(k) * spectrum.binHz * spectrum.power[k];
    total += spectrum.power[k];
  }
  return total > 0 ? weighted / total : 0.0;
}

double ShareAbove(const Spectrum& spectrum, double hz) {
  double above = 0, total = 0;
  for (size_t k = 0; k < spectrum.power.size(); ++k) {
    if (double(k) * spectrum.binHz > hz) above += spectrum.power[k];
    total += spectrum.power[k];
  }
  return total > 0 ? above / total : 0.0;
}

PitchContour TrackPitch(const Channels& sound) {
  const size_t frame = static_cast<size_t>(std::lround(0.02 * sound.rate));
  const size_t hop = frame / 2;
  std::vector<Spectrum> spectra;
  std::vector<double> energy;
  for (size_t at = 0; at + frame <= sound.frames(); at += hop) {
    spectra.push_back(PowerSpectrum(sound, at, frame));
    double e = 0;
    for (double p : spectra.back().power) e += p;
    energy.push_back(e);
  }
  PitchContour contour;
  if (spectra.empty()) return contour;
  const double loudest = *std::max_element(energy.begin(), energy.end());
  double beyond = 0, total = 0;
  for (size_t f = 0; f < spectra.size(); ++f) {
    // A hundredth of the power is 20 dB down. The second test drops the frames of a wholly silent
    // sound, where the first compares 0 with 0.
    if (energy[f] < loudest * 0.01 || energy[f] <= 0) continue;
    const Spectrum& s = spectra[f];
    const size_t lowest = static_cast<size_t>(std::ceil(150.0 / s.binHz));
    size_t best = lowest;
    // Stopping one short of the last bin leaves the peak a right neighbour for the parabola.
    for (size_t k = lowest; k + 1 < s.power.size(); ++k)
      if (s.power[k] > s.power[best]) best = k;
    // A parabola through the log power of the peak and its neighbours places it between bins.
    double offset = 0;
    if (best > 0 && best + 1 < s.power.size() && s.power[best - 1] > 0 && s.power[best + 1] > 0) {
      const double a = std::log(s.power[best - 1]), b = std::log(s.power[best]),
                   c = std::log(s.power[best + 1]);
      const double denominator = a - 2 * b + c;
      // A negative denominator means the three points arch upward. Logs of 1, 2 and 1.5 give 0.5 *
      // -0.5 / -1.5, a shift of about 0.17 bin towards the stronger side.
      if (denominator < 0) offset = 0.5 * (a - c) / denominator;
    }
    const double hz = (double(best) + offset) * s.binHz;
    contour.hz.push_back(hz);
    for (size_t k = 0; k < s.power.size(); ++k) {
      const double at = double(k) * s.binHz;
      if (at < 0.75 * hz || at > 1.25 * hz) beyond += s.power[k];
      total += s.power[k];
    }
  }
  contour.beyondStrongest = total > 0 ? beyond / total : 0.0;
  return contour;
}

double PitchContour::span() const {
  if (hz.empty()) return 1.0;
  const auto [low, high] = std::minmax_element(hz.begin(), hz.end());
  return *low > 0 ? *high / *low : 1.0;
}

double PitchContour::moving() const {
  if (hz.size() < 2) return 0.0;
  // The logarithm treats rises and falls alike: from 1000 Hz, 1006 counts as moved and 1004 does
  // not. Quiet frames are not in the list, so a step may bridge a pause.
  size_t moved = 0;
  for (size_t i = 1; i < hz.size(); ++i)
    if (std::abs(std::log(hz[i] / hz[i - 1])) >= std::log(1.005)) ++moved;
  return double(moved) / double(hz.size() - 1);
}

}  // namespace sfx

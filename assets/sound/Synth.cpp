// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/Synth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "sound/Analysis.h"

namespace sfx {
namespace {

// Where each sound's loudness sits relative to the shot's, on full-range playback and on small
// speakers (Analysis.h), and whether that is a floor or a ceiling. An explosion answers a hit, and
// the shot is cut off by the hit, so the explosion must not be heard weaker than a miss: it sits at
// the shot's loudness, within 1.5 LU, on both. The calls stay well under the gun, so that a dozen
// birds never bury it, and the gun's clicks lower still; each is set on whichever playback model
// makes it loudest, and so is at or below its mark on the other.
struct Level {
  double fullRange;     // LU from the shot
  double smallSpeaker;  // LU from the shot
  bool floor;           // true: at least this on both; false: at most this on both
};
constexpr Level kExplosionLevel{-0.5, -0.5, true};
constexpr Level kCallLevels[7] = {{-6.0, -4.5, false}, {-5.5, -4.5, false}, {-6.5, -5.0, false},
                                  {-6.0, -4.5, false}, {-6.0, -4.5, false}, {-5.0, -4.0, false},
                                  {-6.5, -5.0, false}};
constexpr Level kReloadLevel{-8.0, -8.0, false};
constexpr Level kEmptyLevel{-9.0, -9.0, false};

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDt = 1.0 / kSampleRate;

int Frames(double seconds) {
  return int(std::lround(seconds * kSampleRate));
}

// A small xorshift generator: its sequence is the same on every compiler, unlike the standard
// distributions.
class Noise {
 public:
  explicit Noise(uint32_t seed) : mState(seed ? seed : 1u) {}
  uint32_t bits() {
    mState ^= mState << 13;
    mState ^= mState >> 17;
    mState ^= mState << 5;
    return mState;
  }
  // Uniform in [-1, 1).
  double white() { return double(bits() >> 8) / double(1u << 23) - 1.0; }
  // Uniform in [0, 1).
  double unit() { return double(bits() >> 8) / double(1u << 24); }

 private:
  uint32_t mState;
};

// A two-pole filter in the usual biquad form (coefficients after R. Bristow-Johnson).
class Biquad {
 public:
  enum Kind { LowPass, HighPass, BandPass };
  Biquad(Kind kind, double frequency, double q) : mKind(kind), mQ(q) { tune(frequency); }
  void tune(double frequency) {
    frequency = std::clamp(frequency, 10.0, kSampleRate * 0.45);
    const double w = kTwoPi * frequency / kSampleRate;
    const double alpha = std::sin(w) / (2.0 * mQ);
    const double c = std::cos(w);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (mKind) {
      case LowPass:
        b0 = b2 = (1 - c) / 2;
        b1 = 1 - c;
        break;
      case HighPass:
        b0 = b2 = (1 + c) / 2;
        b1 = -(1 + c);
        break;
      case BandPass:  // peak gain 1
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
        break;
    }
    const double a0 = 1 + alpha;
    mB0 = b0 / a0;
    mB1 = b1 / a0;
    mB2 = b2 / a0;
    mA1 = -2 * c / a0;
    mA2 = (1 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = mB0 * x + mB1 * mX1 + mB2 * mX2 - mA1 * mY1 - mA2 * mY2;
    mX2 = mX1;
    mX1 = x;
    mY2 = mY1;
    mY1 = y;
    return y;
  }

 private:
  Kind mKind;
  double mQ;
  double mB0 = 0, mB1 = 0, mB2 = 0, mA1 = 0, mA2 = 0;
  double mX1 = 0, mX2 = 0, mY1 = 0, mY2 = 0;
};

// Rises linearly over attack seconds, then decays exponentially with time constant tau.
double Envelope(double t, double attack, double tau) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

// A smooth bump over [0, 1]: 0 at both ends, 1 in the middle.
double Bump(double u, double sharpness = 1.0) {
  if (u <= 0 || u >= 1) return 0;
  return std::pow(std::sin(std::numbers::pi * u), sharpness);
}

Stereo Silence(double seconds) {
  Stereo s;
  s.left.assign(size_t(Frames(seconds)), 0.f);
  s.right.assign(size_t(Frames(seconds)), 0.f);
  return s;
}

// Adds a mono voice to both channels.
void AddMono(Stereo& s, const std::function<double(double)>& voice, double from = 0.0) {
  for (int i = Frames(from); i < s.frames(); ++i) {
    const double v = voice((i - Frames(from)) * kDt);
    s.left[size_t(i)] += float(v);
    s.right[size_t(i)] += float(v);
  }
}

// A tone whose frequency follows a curve, built from a few harmonics; the phase is accumulated so
// glides stay smooth.
struct Tone {
  std::function<double(double)> frequency;  // of t, in Hz
  std::function<double(double)> amplitude;  // of t
  std::vector<double> harmonics{1.0};
  double phase = 0;
  double operator()(double t) {
    const double f = frequency(t);
    phase += kTwoPi * f * kDt;
    double v = 0;
    for (size_t k = 0; k < harmonics.size(); ++k) {
      // Harmonics fade out before they reach half the sample rate, where they would fold back
      // as false tones.
      const double above = double(k + 1) * f;
      const double keep = std::clamp((kSampleRate * 0.45 - above) / 1500.0, 0.0, 1.0);
      v += harmonics[k] * keep * std::sin(phase * double(k + 1));
    }
    return v * amplitude(t);
  }
};

// A short chirp sweeping from f0 to f1 over its length, shaped by a bump.
void AddChirp(Stereo& s, double start, double length, double f0, double f1, double curve,
              std::vector<double> harmonics, double gain = 1.0) {
  Tone tone{[=](double t) { return f0 + (f1 - f0) * std::pow(std::min(t / length, 1.0), curve); },
            [=](double t) { return gain * Bump(t / length, 1.2); }, std::move(harmonics)};
  AddMono(s, std::ref(tone), start);
}

// A metallic click: a tiny burst of noise exciting a few damped resonances.
void AddClick(Stereo& s, double start, double gain, std::vector<double> modes, double ring,
              double knock, uint32_t seed) {
  Noise noise(seed);
  Biquad band(Biquad::BandPass, 3500, 1.2);
  AddMono(
      s,
      [&](double t) {
        double v = band(noise.white()) * std::exp(-t / 0.0015) * 2.5;
        for (size_t k = 0; k < modes.size(); ++k)
          v += std::sin(kTwoPi * modes[k] * t) * std::exp(-t / (ring / double(k + 1))) * 0.5;
        v += std::sin(kTwoPi * 190 * t) * std::exp(-t / 0.012) * knock;
        return v * gain;
      },
      start);
}

// Noise low-passed through two filters in a row and high-passed once, for booms and rumbles: the
// high pass keeps the blast's weight where small speakers still play it.
class DarkNoise {
 public:
  DarkNoise(uint32_t seed, double cutoff, double low = 20.0)
      : mNoise(seed),
        mA(Biquad::LowPass, cutoff, 0.7),
        mB(Biquad::LowPass, cutoff, 0.7),
        mHigh(Biquad::HighPass, low, 0.7) {}
  double operator()() { return mHigh(mB(mA(mNoise.white()))) * 1.6; }

 private:
  Noise mNoise;
  Biquad mA, mB, mHigh;
};

// The low thump of a blast: a sine that falls in pitch as it dies away.
double Thump(double t, double from, double to, double fall, double tau) {
  // The phase of f(t) = to + (from - to) e^(-t/fall), integrated in closed form.
  const double phase = kTwoPi * (to * t + (from - to) * fall * (1 - std::exp(-t / fall)));
  return std::sin(phase) * Envelope(t, 0.002, tau);
}

// A blast in both channels with its own noise on each side, so it sounds wide: noise between low
// and cutoff Hz.
void AddBoom(Stereo& s, double low, double cutoff, double attack, double tau, double gain,
             uint32_t seed) {
  DarkNoise left(seed, cutoff, low), right(seed * 7 + 3, cutoff, low);
  for (int i = 0; i < s.frames(); ++i) {
    const double e = Envelope(i * kDt, attack, tau) * gain;
    s.left[size_t(i)] += float(left() * e);
    s.right[size_t(i)] += float(right() * e);
  }
}

// The first instant of a blast or a shot: a snap of raw noise a millisecond long, then a bright
// crack of high-passed noise dying within about 20 ms, a little different on each side. It is what
// a player feels as the hit.
void AddImpact(Stereo& s, double gain, double crackHz, double crackTau, uint32_t seed) {
  Noise snapL(seed), snapR(seed + 1), crackL(seed + 2), crackR(seed + 3);
  Biquad highL(Biquad::HighPass, crackHz, 0.7), highR(Biquad::HighPass, crackHz, 0.7);
  const int frames = std::min(s.frames(), Frames(0.12));
  for (int i = 0; i < frames; ++i) {
    const double t = i * kDt;
    const double snap = std::exp(-t / 0.0009) * 0.9;
    const double crack = Envelope(t, 0.0004, crackTau);
    s.left[size_t(i)] += float(gain * (snapL.white() * snap + highL(crackL.white()) * crack));
    s.right[size_t(i)] += float(gain * (snapR.white() * snap + highR(crackR.white()) * crack));
  }
}

// Rounds off the loudest moments of a blast so its body is heard at full level: the first
// crack would otherwise set the peak and leave the rumble quiet.
Stereo Driven(Stereo s, double drive) {
  double peak = 0;
  for (int i = 0; i < s.frames(); ++i)
    peak =
        std::max({peak, std::abs(double(s.left[size_t(i)])), std::abs(double(s.right[size_t(i)]))});
  if (peak <= 0) return s;
  for (std::vector<float>* channel : {&s.left, &s.right})
    for (float& v : *channel) v = float(std::tanh(drive * v / peak));
  return s;
}

// Ramps the sound's very ends to zero, so no sound starts or stops with a step: 1 ms in, 10 ms out.
Stereo Finished(Stereo s) {
  const int frames = s.frames();
  const int rampIn = std::min(frames / 4, Frames(0.001));
  const int rampOut = std::min(frames / 4, Frames(0.010));
  for (std::vector<float>* channel : {&s.left, &s.right})
    for (int i = 0; i < frames; ++i) {
      double v = (*channel)[size_t(i)];
      if (i < rampIn) v *= double(i + 1) / (rampIn + 1);
      if (frames - 1 - i < rampOut) v *= double(frames - 1 - i) / rampOut;
      (*channel)[size_t(i)] = float(v);
    }
  return s;
}

Channels Measured(const Stereo& s, double gain) {
  Channels c;
  c.rate = kSampleRate;
  for (size_t i = 0; i < s.left.size(); ++i) {
    c.left.push_back(double(s.left[i]) * gain);
    c.right.push_back(double(s.right[i]) * gain);
  }
  return c;
}

double DbToGain(double db) {
  return std::pow(10.0, db / 20.0);
}

// The shot's loudness on both playback models once it has its level.
struct ShotLoudness {
  double fullRange;
  double smallSpeaker;
};

const ShotLoudness& Shot() {
  static const ShotLoudness shot = [] {
    const Stereo s = GunFire();
    const Channels c = Measured(s, s.gain);
    return ShotLoudness{MomentaryLoudness(c, Playback::FullRange),
                        MomentaryLoudness(c, Playback::SmallSpeaker)};
  }();
  return shot;
}

// The gain that puts a finished sound at its level relative to the shot.
Stereo AtLevel(Stereo s, const Level& level) {
  s = Finished(std::move(s));
  const Channels c = Measured(s, 1.0);
  const double full =
      Shot().fullRange + level.fullRange - MomentaryLoudness(c, Playback::FullRange);
  const double small =
      Shot().smallSpeaker + level.smallSpeaker - MomentaryLoudness(c, Playback::SmallSpeaker);
  s.gain = DbToGain(level.floor ? std::max(full, small) : std::min(full, small));
  return s;
}

Stereo MakeShot() {
  Stereo s = Silence(0.34);
  // The crack: a snap and bright noise, the most of it gone in 20 ms.
  AddImpact(s, 1.0, 1500, 0.009, 101);
  // The blast's body, mid-range noise, and the room answering, a little different on each side.
  AddBoom(s, 300, 2500, 0.0008, 0.03, 0.7, 102);
  AddBoom(s, 400, 1800, 0.006, 0.12, 0.45, 103);
  // Some weight under it, though a small speaker will not play it.
  AddMono(s, [](double t) { return Thump(t, 170, 70, 0.02, 0.035) * 0.2; });
  return Driven(s, 3.0);
}

}  // namespace

Stereo GunFire() {
  Stereo s = Finished(MakeShot());
  s.gain = DbToGain(kShotLoudness - MomentaryLoudness(Measured(s, 1.0), Playback::FullRange));
  return s;
}

Stereo GunCock() {
  Stereo s = Silence(0.32);
  // The slide pulled back, a scrape, then the slide snapping forward (the louder click).
  AddClick(s, 0.0, 0.7, {2300, 3900, 6100}, 0.018, 0.4, 201);
  {
    Noise noise(202);
    Biquad band(Biquad::BandPass, 2600, 2.0);
    AddMono(s, [&](double t) { return band(noise.white()) * Bump((t - 0.02) / 0.13) * 0.35; });
  }
  AddClick(s, 0.165, 1.0, {1800, 3100, 5200, 7300}, 0.025, 0.9, 203);
  // Rounding off the clicks' first crack lets them be heard without a peak near the shot's.
  return AtLevel(Driven(s, 3.0), kReloadLevel);
}

Stereo GunEmpty() {
  Stereo s = Silence(0.09);
  // A light, dry click with almost no ring: the hammer falls on nothing.
  AddClick(s, 0.0, 1.0, {4200, 2600}, 0.006, 0.25, 301);
  // A click of a few milliseconds carries little energy for its peak: round its crack off harder.
  return AtLevel(Driven(s, 4.0), kEmptyLevel);
}

namespace {

// Breath: noise through a band that follows the call's pitch, added to a voice.
class Breath {
 public:
  Breath(uint32_t seed, double q) : mNoise(seed), mBand(Biquad::BandPass, 2000, q) {}
  double operator()(double hz) {
    mBand.tune(hz);
    return mBand(mNoise.white());
  }

 private:
  Noise mNoise;
  Biquad mBand;
};

// One note of a call: a voice of harmonics whose pitch follows a contour, with breath around it.
void AddNote(Stereo& s, double start, double length, std::function<double(double)> contour,
             std::vector<double> harmonics, double breath, uint32_t seed, double attack = 0.008) {
  Breath air(seed, 4.0);
  Tone tone{contour,
            [length, attack](double t) {
              return std::min(t / attack, 1.0) * std::clamp((length - t) / 0.03, 0.0, 1.0);
            },
            std::move(harmonics)};
  AddMono(
      s,
      [&, length](double t) {
        if (t >= length) return 0.0;
        const double voice = tone(t);
        return voice + air(contour(t)) * breath * tone.amplitude(t);
      },
      start);
}

Stereo MakeCall(int number) {
  switch (number) {
    case 1: {  // "tweet-tweet": two quick rising chirps, bright with harmonics
      Stereo s = Silence(0.21);
      AddChirp(s, 0.0, 0.075, 2200, 3900, 0.7, {1.0, 0.5, 0.25});
      AddChirp(s, 0.12, 0.08, 2400, 4200, 0.7, {1.0, 0.5, 0.25});
      return s;
    }
    case 2: {  // "kraaa": a hoarse, falling caw shaped by two formants
      Stereo s = Silence(0.34);
      Noise jitter(402);
      Biquad wobble(Biquad::LowPass, 40, 0.7);
      Biquad formant1(Biquad::BandPass, 1300, 3.0), formant2(Biquad::BandPass, 2600, 4.0);
      double phase = 0;
      AddMono(s, [&](double t) {
        const double u = t / 0.34;
        const double f = (520 - 130 * u) * (1 + 0.4 * wobble(jitter.white()));
        phase += kTwoPi * f * kDt;
        double saw = 0;
        for (int k = 1; k <= 14; ++k) saw += std::sin(phase * k) / k;
        // Breath and a fast flutter make it hoarse rather than a clean buzz.
        const double source = saw + 0.7 * jitter.white();
        const double rough = 1 + 0.5 * std::sin(kTwoPi * 55 * t);
        const double amp = std::min(t / 0.012, 1.0) * Bump(0.5 + 0.5 * u, 0.8) * rough;
        return (formant1(source) * 1.2 + formant2(source) * 0.9 + saw * 0.12) * amp;
      });
      // The flutter's bursts, rounded off, keep it hoarse without peaks far above its level.
      return Driven(s, 2.0);
    }
    case 3: {  // a warbling trill: eleven quick notes, each a dip and a rise, the run falling
      Stereo s = Silence(0.5);
      for (int k = 0; k < 11; ++k) {
        const double top = 3600 - 70.0 * k;
        AddNote(
            s, 0.044 * k, 0.036,
            [top](double t) { return top - 700 * Bump(t / 0.036, 0.8) + 300 * t / 0.036; },
            {1.0, 0.55, 0.3, 0.12}, 0.35, 430u + static_cast<uint32_t>(k), 0.004);
      }
      return s;
    }
    case 4: {  // "peeeew": a breathy whistle that swoops up and falls away
      Stereo s = Silence(0.36);
      auto pitch = [](double t) {
        const double swoop = 2900 + 700 * std::min(t / 0.03, 1.0);
        return (swoop * std::exp(-std::max(t - 0.03, 0.0) * 2.2) + 250) *
               (1 + 0.03 * std::sin(kTwoPi * 9 * t));
      };
      AddNote(s, 0.0, 0.36, pitch, {1.0, 0.5, 0.25, 0.1}, 0.5, 440);
      return s;
    }
    case 5: {  // "chip-chip-chip": three short falling chirps
      Stereo s = Silence(0.26);
      for (int i = 0; i < 3; ++i) AddChirp(s, 0.085 * i, 0.045, 4600, 2900, 1.0, {1.0, 0.55, 0.3});
      return s;
    }
    case 6: {  // "hoo-HOO-hoo": a dove's soft, low coo, each note sliding
      Stereo s = Silence(0.46);
      AddNote(
          s, 0.0, 0.16,
          [](double t) { return 560 + 150 * Bump(std::min(t / 0.12, 1.0), 0.7) + 40 * t; },
          {1.0, 0.6, 0.35, 0.2, 0.1}, 0.25, 460, 0.02);
      AddNote(
          s, 0.2, 0.25,
          [](double t) { return 690 - 200 * t / 0.25 + 25 * std::sin(kTwoPi * 6 * t); },
          {1.0, 0.6, 0.35, 0.2, 0.1}, 0.25, 461, 0.025);
      return s;
    }
    case 7: {  // "kreee": a harsh screech that rises and falls
      Stereo s = Silence(0.44);
      Noise noise(407);
      Biquad hiss(Biquad::BandPass, 4000, 3.0);
      Tone tone{[](double t) { return 1900 + 800 * Bump(t / 0.44); },
                [](double t) {
                  return std::min(t / 0.005, 1.0) * std::clamp((0.44 - t) / 0.1, 0.0, 1.0) *
                         (1 + 0.4 * std::sin(kTwoPi * 90 * t));
                },
                {1.0, 0.5, 0.35, 0.2}};
      AddMono(s, [&](double t) {
        hiss.tune(2 * (1900 + 800 * Bump(t / 0.44)));
        return tone(t) + hiss(noise.white()) * 0.5 * std::clamp((0.44 - t) / 0.1, 0.0, 1.0);
      });
      return s;
    }
    default:
      return Silence(0.1);
  }
}

Stereo MakeExplosion(int number) {
  switch (number) {
    case 1: {  // a short, punchy boom
      Stereo s = Silence(0.9);
      AddImpact(s, 1.0, 900, 0.012, 500);
      AddBoom(s, 160, 1100, 0.003, 0.16, 1.0, 501);
      AddMono(s, [](double t) { return Thump(t, 130, 45, 0.05, 0.12) * 0.22; });
      return Driven(s, 2.5);
    }
    case 2: {  // a long rolling rumble
      Stereo s = Silence(1.3);
      AddImpact(s, 0.9, 700, 0.015, 510);
      DarkNoise left(511, 800, 200), right(512, 800, 200);
      DarkNoise roll(513, 6);
      for (int i = 0; i < s.frames(); ++i) {
        const double t = i * kDt;
        const double e = Envelope(t, 0.008, 0.36) * (0.65 + 2.5 * roll());
        s.left[size_t(i)] += float(left() * e);
        s.right[size_t(i)] += float(right() * e);
      }
      AddMono(s, [](double t) { return Thump(t, 90, 35, 0.08, 0.2) * 0.15; });
      AddBoom(s, 200, 1500, 0.002, 0.04, 0.5, 514);
      return Driven(s, 2.5);
    }
    case 3: {  // a boom full of crackling embers
      Stereo s = Silence(1.0);
      AddImpact(s, 0.9, 1100, 0.01, 520);
      AddBoom(s, 170, 1300, 0.002, 0.12, 0.9, 521);
      AddMono(s, [](double t) { return Thump(t, 120, 40, 0.04, 0.09) * 0.25; });
      Noise pick(522), crackle(523);
      Biquad high(Biquad::HighPass, 1500, 0.7);
      for (int k = 0; k < 46; ++k) {
        const double at = 0.04 + 0.8 * std::pow(pick.unit(), 1.4);
        const double gain = 0.8 * (1.0 - at) * (0.4 + 0.6 * pick.unit());
        const double pan = pick.unit();
        const int start = Frames(at);
        for (int i = 0; i < Frames(0.006) && start + i < s.frames(); ++i) {
          const double v = high(crackle.white()) * std::exp(-i * kDt / 0.0012) * gain;
          s.left[size_t(start + i)] += float(v * (1 - pan));
          s.right[size_t(start + i)] += float(v * pan);
        }
      }
      return Driven(s, 2.5);
    }
    case 4: {  // a cartoon "pop" and a whoosh of feathers falling away
      Stereo s = Silence(0.8);
      AddImpact(s, 1.0, 1200, 0.005, 531);
      AddMono(s, [](double t) { return Thump(t, 900, 140, 0.03, 0.09) * 0.7; });
      AddMono(s, [](double t) { return Thump(t, 95, 40, 0.06, 0.1) * 0.2; });
      Noise left(532), right(533);
      Biquad bandL(Biquad::BandPass, 3000, 1.5), bandR(Biquad::BandPass, 3000, 1.5);
      for (int i = 0; i < s.frames(); ++i) {
        const double t = i * kDt;
        const double centre = 400 + 2600 * std::exp(-t / 0.18);
        bandL.tune(centre);
        bandR.tune(centre * 1.05);
        const double e = Envelope(t, 0.02, 0.2) * 0.9;
        s.left[size_t(i)] += float(bandL(left.white()) * e);
        s.right[size_t(i)] += float(bandR(right.white()) * e);
      }
      return Driven(s, 2.5);
    }
    default:
      return Silence(0.1);
  }
}

}  // namespace

Stereo BirdCall(int number) {
  if (number < 1 || number > 7) return MakeCall(number);
  return AtLevel(MakeCall(number), kCallLevels[number - 1]);
}

Stereo Explosion(int number) {
  if (number < 1 || number > 4) return MakeExplosion(number);
  return AtLevel(MakeExplosion(number), kExplosionLevel);
}

std::vector<int16_t> ToPcm16(const Stereo& sound) {
  const double gain = sound.gain * 32768.0;
  std::vector<int16_t> out;
  out.reserve(sound.left.size() * 2);
  for (size_t i = 0; i < sound.left.size(); ++i)
    for (const std::vector<float>* channel : {&sound.left, &sound.right})
      out.push_back(static_cast<int16_t>(
          std::clamp(std::lround(double((*channel)[i]) * gain), -32767L, 32767L)));
  return out;
}

}  // namespace sfx

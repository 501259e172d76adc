// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/SoundSheet.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sfx {
namespace {

// Takes an amplitude ratio, hence the 20: half of full scale gives about -6 dB. The -200 stands in
// for the logarithm of zero.
double Db(double ratio) {
  return ratio > 0 ? 20.0 * std::log10(ratio) : -200.0;
}

// Each conversion in the format must take a double. Values the format has no place for are ignored
// by snprintf, and text past 159 characters is cut off.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// Black through blue, red and yellow to white, for levels from 0 (quiet) to 1 (loud).
QRgb Heat(double v) {
  v = std::clamp(v, 0.0, 1.0);
  // Red climbs over the middle third of the range; blue fills the first third, fades over the
  // second and returns in the last to turn yellow into white. At 0.5 this gives equal red and blue
  // and no green: purple.
  const double r = std::clamp(3.0 * v - 1.0, 0.0, 1.0);
  const double g = std::clamp(3.0 * v - 2.0, 0.0, 1.0) * 0.8 + std::clamp(2.0 * v - 1.4, 0.0, 0.2);
  const double b = std::clamp(v < 0.33 ? 3.0 * v : 2.0 - 3.0 * v, 0.0, 1.0) +
                   std::clamp(3.0 * v - 2.0, 0.0, 1.0);
  return qRgb(int(255 * r), int(255 * std::min(g, 1.0)), int(255 * std::min(b, 1.0)));
}

}  // namespace

std::vector<std::string> SoundFileNames() {
  std::vector<std::string> names = {"GUN_Fire.wav", "GUN_Cock.wav", "GUN_Empty.wav"};
  for (int n = 1; n <= 7; ++n) names.push_back("Bird" + std::to_string(n) + ".wav");
  for (int n = 1; n <= 4; ++n) names.push_back("Explosion" + std::to_string(n) + ".wav");
  return names;
}

SoundFigures Measure(const std::string& file, const Channels& sound) {
  SoundFigures f;
  f.file = file;
  f.seconds = double(sound.frames()) / sound.rate;
  double peak = 0;
  for (size_t i = 0; i < sound.frames(); ++i)
    peak = std::max({peak, std::abs(sound.left[i]), std::abs(sound.right[i])});
  f.peakDb = Db(peak);
  f.fullRange = MomentaryLoudness(sound, Playback::FullRange);
  f.smallSpeaker = MomentaryLoudness(sound, Playback::SmallSpeaker);
  // 50 ms is 1102 frames at 22050 Hz; a shorter sound is filled up with silence by PowerSpectrum.
  f.centroid50 = Centroid(PowerSpectrum(sound, 0, static_cast<size_t>(sound.rate / 20)));
  f.shareAbove150 = ShareAbove(PowerSpectrum(sound, 0, sound.frames()), 150.0);
  const PitchContour contour = TrackPitch(sound);
  f.beyondStrongest = contour.beyondStrongest;
  f.pitchSpan = contour.span();
  f.pitchMoving = contour.moving();
  return f;
}

std::string FiguresTable(const std::vector<SoundFigures>& figures) {
  // A first pass finds the shot wherever it stands in the list. Without one both references stay 0
  // and the difference columns repeat the plain loudness.
  double shotFull = 0, shotSmall = 0;
  for (const SoundFigures& f : figures)
    if (f.file == "GUN_Fire.wav") {
      shotFull = f.fullRange;
      shotSmall = f.smallSpeaker;
    }
  std::string out =
      "| file | length | peak | full range | small speaker | LU from the shot (full, small) | "
      "centroid of first 50 ms | power above 150 Hz | beyond strongest partial | pitch span, "
      "moving |\n|---|---|---|---|---|---|---|---|---|---|\n";
  for (const SoundFigures& f : figures) {
    out += "| " + f.file + Format(" | %.2f s | %.1f dBFS", f.seconds, f.peakDb) +
           Format(" | %.1f LUFS | %.1f LUFS", f.fullRange, f.smallSpeaker) +
           Format(" | %+.1f, %+.1f", f.fullRange - shotFull, f.smallSpeaker - shotSmall) +
           Format(" | %.0f Hz | %.0f %%", f.centroid50, 100 * f.shareAbove150) +
           Format(" | %.0f %% | %.2f, %.0f %% |\n", 100 * f.beyondStrongest, f.pitchSpan,
                  100 * f.pitchMoving);
  }
  return out;
}

QImage SoundSheet(const std::vector<std::pair<SoundFigures, Channels>>& sounds) {
  constexpr int kColumns = 2, kLabel = 30, kWave = 60, kSpectrum = 128, kGap = 10;
  constexpr int kWidth = 620;  // pixels for kSeconds
  constexpr double kSeconds = 1.4;
  constexpr int kCell = kLabel + kWave + kSpectrum + kGap;
  // Rounds up, so an odd last sound still gets a row: 13 and 14 sounds both take 7.
  const int rows = int((sounds.size() + kColumns - 1) / kColumns);
  QImage sheet(kColumns * (kWidth + 2 * kGap) + kGap, rows * kCell + kGap, QImage::Format_RGB32);
  sheet.fill(qRgb(0, 0, 0));
  QPainter p(&sheet);
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  for (size_t n = 0; n < sounds.size(); ++n) {
    const SoundFigures& f = sounds[n].first;
    const Channels& c = sounds[n].second;
    // Sounds fill the sheet row by row: index 3 lands in the second column of the second row, at x
    // 650 and y 238.
    const int x0 = kGap + int(n % kColumns) * (kWidth + 2 * kGap);
    const int y0 = kGap + int(n / kColumns) * kCell;
    p.setPen(QColor(235, 235, 235));
    p.drawText(
        x0, y0 + 12,
        QString::fromStdString(f.file + Format("  %.2f s, peak %.1f dBFS", f.seconds, f.peakDb)));
    p.setPen(QColor(170, 200, 230));
    p.drawText(x0, y0 + 26,
               QString::fromStdString(Format("%.1f LUFS full, %.1f small; first 50 ms at %.0f Hz; ",
                                             f.fullRange, f.smallSpeaker, f.centroid50) +
                                      Format("%.0f %% above 150 Hz", 100 * f.shareAbove150)));
    // The waveform: each pixel column's lowest and highest sample, left above right in colour.
    const double perPixel = kSeconds * c.rate / kWidth;
    const int mid = y0 + kLabel + kWave / 2;
    p.setPen(QColor(60, 60, 70));
    p.drawLine(x0, mid, x0 + kWidth - 1, mid);
    for (int x = 0; x < kWidth; ++x) {
      // At 22050 Hz a pixel covers about 49.8 samples. Both ends come from the same product, so
      // columns neither overlap nor skip a sample.
      const size_t from = static_cast<size_t>(x * perPixel);
      const size_t to = std::min(c.frames(), static_cast<size_t>((x + 1) * perPixel));
      // The sound has ended; one longer than 1.4 s is cut at the right edge instead.
      if (from >= to) break;
      // Starting at 0 keeps each line touching the middle line, even where all samples lie on one
      // side.
      double low = 0, high = 0;
      for (size_t i = from; i < to; ++i) {
        low = std::min({low, c.left[i], c.right[i]});
        high = std::max({high, c.left[i], c.right[i]});
      }
      const bool over6 = std::max(-low, high) > 0.5;
      p.setPen(over6 ? QColor(255, 120, 80) : QColor(120, 220, 140));
      p.drawLine(x0 + x, mid - int(high * kWave / 2), x0 + x, mid - int(low * kWave / 2));
    }
    // The spectrogram: 20 ms frames, level from -90 to -10 dB of full scale per bin.
    const size_t frame = static_cast<size_t>(c.rate / 50);
    const int top = y0 + kLabel + kWave;
    for (int x = 0; x < kWidth; ++x) {
      const size_t centre = static_cast<size_t>((x + 0.5) * perPixel);
      if (centre >= c.frames()) break;
      // The comparison guards the unsigned subtraction, which would wrap below zero. At 22050 Hz
      // the first four columns therefore share the frame that starts at 0.
      const size_t from = centre > frame / 2 ? centre - frame / 2 : 0;
      const Spectrum s = PowerSpectrum(c, from, frame);
      for (int y = 0; y < kSpectrum; ++y) {
        // Row 0 is the top and shows the highest frequencies; the half aims at the row's middle,
        // from about 43 Hz to 10982 Hz at a rate of 22050.
        const double hz = (kSpectrum - 1 - y + 0.5) * (c.rate / 2.0) / kSpectrum;
        const size_t bin = std::min(s.power.size() - 1, static_cast<size_t>(hz / s.binHz));
        // Full scale in both channels, windowed, is about (frame / 2)^2 * 4 in power.
        const double ref = double(frame) * double(frame);
        // The small addend keeps the logarithm finite for an empty bin, at -120 dB, which Heat
        // draws black.
        const double db = 10.0 * std::log10(s.power[bin] / ref + 1e-12);
        sheet.setPixel(x0 + x, top + y, Heat((db + 90.0) / 80.0));
      }
    }
    p.setPen(QColor(90, 90, 100));
    p.drawRect(x0 - 1, top - 1, kWidth + 1, kSpectrum + 1);
    // Marks every 2 kHz and every 100 ms.
    for (int khz = 2; khz < 11; khz += 2) {
      // 2 kHz at a rate of 22050 lies 23 rows above the bottom one.
      const int y = top + kSpectrum - 1 - int(khz * 1000.0 / (c.rate / 2.0) * kSpectrum);
      p.drawLine(x0 - 4, y, x0 - 1, y);
    }
    for (int ms = 100; ms < 1400; ms += 100) {
      const int x = x0 + int(ms / 1000.0 / kSeconds * kWidth);
      // Each half second gets the longer mark.
      p.drawLine(x, top + kSpectrum, x, top + kSpectrum + (ms % 500 ? 2 : 5));
    }
  }
  // Painting must end before the image is handed on.
  p.end();
  return sheet;
}

}  // namespace sfx

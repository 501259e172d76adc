// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's sounds measured and drawn: a table of each sound's loudness and spectrum figures,
// and a sheet of waveforms and spectrograms to look at.

#include <QImage>
#include <string>
#include <vector>

#include "sound/Analysis.h"

namespace sfx {

// One sound file and what it measures.
struct SoundFigures {
  std::string file;
  double seconds = 0;
  double peakDb = -200;        // dBFS
  double fullRange = -200;     // momentary loudness, the loudest 400 ms, LUFS
  double smallSpeaker = -200;  // the same through the small-speaker model
  double centroid50 = 0;       // spectral centroid of the first 50 ms, Hz
  double shareAbove150 = 0;    // share of the power above 150 Hz
  double beyondStrongest = 0;  // of the pitch contour (Analysis.h)
  double pitchSpan = 1;
  double pitchMoving = 0;
};

// The game's fourteen sound files in load order.
std::vector<std::string> SoundFileNames();
SoundFigures Measure(const std::string& file, const Channels& sound);

// A Markdown table of every sound's figures, loudness also in LU from the shot.
std::string FiguresTable(const std::vector<SoundFigures>& figures);

// Every sound as a waveform (both channels) over a spectrogram (0 to 11 kHz, 20 ms frames), all on
// one time scale, with its figures.
QImage SoundSheet(const std::vector<std::pair<SoundFigures, Channels>>& sounds);

}  // namespace sfx

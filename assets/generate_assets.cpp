// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the game's pictures and sounds into a program folder:
//   generate_assets OUTDIR                    Graphics/ and Sounds/ under OUTDIR
//   generate_assets --contact-sheet OUT.png   one PNG of every picture, to look at
//   generate_assets --icons DIR ID             the desktop icons, DIR/NxN/apps/ID.png
//   generate_assets --sound-report [SOUNDS]    every sound's loudness and spectrum, a table
//   generate_assets --sound-sheet OUT.png [SOUNDS]  every sound's waveform and spectrogram
// (the last two measure the generated sounds, or the .wav files of the folder SOUNDS).
// Exits non-zero, naming each file and the reason, when anything cannot be written.

#include <QBuffer>
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "art/AppIcon.h"
#include "art/GameFiles.h"
#include "sound/SoundSheet.h"
#include "sound/WaveFile.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: generate_assets OUTDIR\n"
               "       generate_assets --contact-sheet OUT.png\n"
               "       generate_assets --icons DIR ID\n"
               "       generate_assets --sound-report [SOUNDS]\n"
               "       generate_assets --sound-sheet OUT.png [SOUNDS]\n");
  return 2;
}

int WriteSheet(const std::string& path, const QImage& sheet) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!sheet.save(&buffer, "PNG", 0)) {  // 0: the smallest file
    std::fprintf(stderr, "generate_assets: cannot write %s: the PNG could not be encoded\n",
                 path.c_str());
    return 1;
  }
  std::string reason;
  if (!art::WriteFileBytes(path, std::vector<uint8_t>(png.begin(), png.end()), &reason)) {
    std::fprintf(stderr, "generate_assets: cannot write %s: %s\n", path.c_str(), reason.c_str());
    return 1;
  }
  return 0;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The game's sounds, generated or read from a folder of .wav files; false, naming the file, when
// one cannot be read.
bool ReadSounds(const std::string& folder,
                std::vector<std::pair<sfx::SoundFigures, sfx::Channels>>* sounds) {
  for (const std::string& name : sfx::SoundFileNames()) {
    const std::vector<uint8_t> bytes =
        folder.empty() ? art::GameFileBytes("Sounds/" + name) : ReadFile(folder + "/" + name);
    const sfx::WaveInfo wave = sfx::ParseWave(bytes);
    if (!wave.ok || wave.channels != 2 || wave.bitsPerSample != 16) {
      std::fprintf(stderr, "generate_assets: %s is not a 16-bit stereo wave file%s%s\n",
                   name.c_str(), wave.ok ? "" : ": ", wave.error.c_str());
      return false;
    }
    const sfx::Channels channels = sfx::FromPcm16(wave.samples, wave.sampleRate);
    sounds->emplace_back(sfx::Measure(name, channels), channels);
  }
  return true;
}

// The usual sizes of an icon theme's application icons.
int WriteIcons(const std::string& dir, const std::string& id) {
  int failed = 0;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string path =
        dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + id + ".png";
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
    std::string reason = "the PNG could not be encoded";
    if (!art::AppIcon(size).save(&buffer, "PNG") ||
        !art::WriteFileBytes(path, std::vector<uint8_t>(png.begin(), png.end()), &reason)) {
      std::fprintf(stderr, "generate_assets: cannot write %s: %s\n", path.c_str(), reason.c_str());
      failed = 1;
    }
  }
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts and icons need the GUI application; the generator shows nothing.
  QGuiApplication app(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--contact-sheet")
    return WriteSheet(argv[2], art::ContactSheet());
  if ((argc == 2 || argc == 3) && std::string(argv[1]) == "--sound-report") {
    std::vector<std::pair<sfx::SoundFigures, sfx::Channels>> sounds;
    if (!ReadSounds(argc == 3 ? argv[2] : "", &sounds)) return 1;
    std::vector<sfx::SoundFigures> figures;
    for (const auto& sound : sounds) figures.push_back(sound.first);
    std::fputs(sfx::FiguresTable(figures).c_str(), stdout);
    return 0;
  }
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--sound-sheet") {
    std::vector<std::pair<sfx::SoundFigures, sfx::Channels>> sounds;
    if (!ReadSounds(argc == 4 ? argv[3] : "", &sounds)) return 1;
    // A few hundred colours are all it has: a palette keeps the file small.
    return WriteSheet(argv[2], sfx::SoundSheet(sounds).convertToFormat(
                                   QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither));
  }
  if (argc == 4 && std::string(argv[1]) == "--icons") return WriteIcons(argv[2], argv[3]);
  if (argc != 2 || argv[1][0] == '-') return Usage();
  const auto failures = art::WriteGameFiles(argv[1]);
  for (const auto& failure : failures)
    std::fprintf(stderr, "generate_assets: cannot write %s: %s\n", failure.path.c_str(),
                 failure.reason.c_str());
  return failures.empty() ? 0 : 1;
}

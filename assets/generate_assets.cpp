// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the game's pictures and sounds into a program folder:
//   generate_assets OUTDIR                    Graphics/ and Sounds/ under OUTDIR
//   generate_assets --contact-sheet OUT.png   one PNG of every picture, to look at
//   generate_assets --icons DIR ID             the desktop icons, DIR/NxN/apps/ID.png
// Exits non-zero, naming each file and the reason, when anything cannot be written.

#include <QBuffer>
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <string>

#include "art/AppIcon.h"
#include "art/GameFiles.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: generate_assets OUTDIR\n"
               "       generate_assets --contact-sheet OUT.png\n"
               "       generate_assets --icons DIR ID\n");
  return 2;
}

int WriteSheet(const std::string& path) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!art::ContactSheet().save(&buffer, "PNG", 0)) {  // 0: the smallest file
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
  if (argc == 3 && std::string(argv[1]) == "--contact-sheet") return WriteSheet(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--icons") return WriteIcons(argv[2], argv[3]);
  if (argc != 2 || argv[1][0] == '-') return Usage();
  const auto failures = art::WriteGameFiles(argv[1]);
  for (const auto& failure : failures)
    std::fprintf(stderr, "generate_assets: cannot write %s: %s\n", failure.path.c_str(),
                 failure.reason.c_str());
  return failures.empty() ? 0 : 1;
}

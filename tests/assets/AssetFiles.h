// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the program folder's generated files back the way the game reads them.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/LittleEndian.h"
#include "platform/gdiBitmapFile.h"
#include "platform/gdiSurfaces.h"

namespace assets_test {

inline std::string GameFile(const std::string& relative) {
  return std::string(QUELPY_GAME_DIR) + "/" + relative;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Numbers in a file's bytes; .at() fails the test on a file too short to hold them.
inline uint32_t Le16(const std::vector<uint8_t>& b, size_t at) {
  b.at(at + 1);
  return littleendian::Get16(b.data() + at);
}
inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  b.at(at + 3);
  return littleendian::Get32(b.data() + at);
}

// A picture as the game's bitmap loader gives it: 0xFFRRGGBB, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  bool loaded() const { return width > 0; }
  uint32_t rgb(int x, int y) const { return pixels[size_t(y * width + x)] & 0xFFFFFF; }
};

inline Picture LoadPicture(const std::string& path) {
  Picture picture;
  const gdi::HBITMAP bitmap = gdi::LoadImage(path);
  if (!bitmap) return picture;
  const gdi::HDC dc = gdi::CreateCompatibleDC(0);
  gdi::SelectObject(dc, bitmap);
  gdi::DeleteObject(bitmap);
  if (const gdi::Surface* s = gdi::SurfaceOf(dc)) {
    picture.width = s->width;
    picture.height = s->height;
    picture.pixels = s->pixels;
  }
  gdi::DeleteDC(dc);
  return picture;
}

// The names the game loads, exactly as it spells them.
inline std::vector<std::string> ExpectedPictureNames() {
  std::vector<std::string> names = {"BackGround.bmp", "title.bmp", "titlemask.bmp"};
  for (int n = 1; n <= 5; ++n)
    for (const char* side : {"L", "R"}) {
      names.push_back("Bird" + std::string(side) + std::to_string(n) + ".bmp");
      names.push_back("Bird" + std::string(side) + std::to_string(n) + "mask.bmp");
    }
  for (int n = 1; n <= 5; ++n) {
    names.push_back("explosion" + std::to_string(n) + ".bmp");
    names.push_back("explosion" + std::to_string(n) + "mask.bmp");
  }
  return names;
}

// The same picture drawn at twice the size, for screens at 200 %: "BirdL1.bmp" -> "BirdL1@2x.bmp".
inline std::string TwiceSizeName(const std::string& name) {
  return name.substr(0, name.rfind('.')) + "@2x" + name.substr(name.rfind('.'));
}

inline std::vector<std::string> ExpectedSoundNames() {
  std::vector<std::string> names = {"GUN_Fire.wav", "GUN_Cock.wav", "GUN_Empty.wav"};
  for (int n = 1; n <= 7; ++n) names.push_back("Bird" + std::to_string(n) + ".wav");
  for (int n = 1; n <= 4; ++n) names.push_back("Explosion" + std::to_string(n) + ".wav");
  return names;
}

}  // namespace assets_test

// SPDX-License-Identifier: GPL-3.0-or-later
// The file writers byte by byte, the wave reader on damaged input, and what the generator does
// when it cannot write.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>

#include "AssetFiles.h"
#include "art/BitmapFile.h"
#include "art/GameFiles.h"
#include "sound/WaveFile.h"

using namespace assets_test;

TEST(FileFormats, A24BitBitmapIsWrittenBottomUpWithRowsPaddedToFourBytes) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.setPixel(0, 0, 0xFF112233);
  image.setPixel(1, 0, 0xFF445566);
  image.setPixel(2, 0, 0xFF778899);
  image.setPixel(0, 1, 0xFFAABBCC);
  image.setPixel(1, 1, 0xFFDDEEFF);
  image.setPixel(2, 1, 0xFF010203);
  const std::vector<uint8_t> bytes = art::EncodeBmp24(image);
  const std::vector<uint8_t> header = {
      'B', 'M', 78, 0, 0,    0,    0, 0, 0,    0,    54, 0, 0, 0,  // file header
      40,  0,   0,  0, 3,    0,    0, 0, 2,    0,    0,  0, 1, 0,
      24,  0,   0,  0, 0,    0,  // size, w, h, planes, bits, BI_RGB
      24,  0,   0,  0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,  0, 0, 0,
      0,   0,   0,  0, 0,    0};
  const std::vector<uint8_t> pixels = {
      0xCC, 0xBB, 0xAA, 0xFF, 0xEE, 0xDD, 0x03, 0x02, 0x01, 0, 0, 0,  // bottom row first, BGR
      0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0, 0, 0};
  std::vector<uint8_t> expected = header;
  expected.insert(expected.end(), pixels.begin(), pixels.end());
  EXPECT_EQ(bytes, expected);

  // The game's loader reads it back pixel for pixel.
  QTemporaryDir dir;
  const std::string path = dir.filePath("tiny.bmp").toStdString();
  std::string reason;
  ASSERT_TRUE(art::WriteFileBytes(path, bytes, &reason)) << reason;
  const Picture back = LoadPicture(path);
  ASSERT_EQ(back.width, 3);
  ASSERT_EQ(back.height, 2);
  EXPECT_EQ(back.rgb(0, 0), 0x112233u);
  EXPECT_EQ(back.rgb(2, 1), 0x010203u);
}

TEST(FileFormats, AnIconCarriesItsColoursBottomUpAndAnAndMaskOfItsClearPixels) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(0xFF204060);
  image.setPixel(0, 0, 0x00000000);    // top-left clear
  image.setPixel(9, 31, 0x00FFFFFF);   // bottom row, tenth pixel clear
  image.setPixel(31, 31, 0x80102030);  // half transparent stays in the picture
  const std::vector<uint8_t> ico = art::EncodeIco32(image);
  ASSERT_EQ(ico.size(), 22u + 40 + 4096 + 128);
  // The first colour row is the image's last: pixel (31, 31) is its last pixel, BGRA.
  EXPECT_EQ(ico[62 + 31 * 4 + 0], 0x30);
  EXPECT_EQ(ico[62 + 31 * 4 + 3], 0x80);
  // The AND mask: bottom row first, most significant bit first.
  const size_t mask = 62 + 4096;
  EXPECT_EQ(ico[mask + 0], 0x00);
  EXPECT_EQ(ico[mask + 1], 0x40);           // x = 9
  EXPECT_EQ(ico[mask + 31 * 4 + 0], 0x80);  // the top row, x = 0
  int set = 0;
  for (size_t i = mask; i < ico.size(); ++i) set += __builtin_popcount(ico[i]);
  EXPECT_EQ(set, 2);
}

TEST(FileFormats, AWaveFileIsARiffWithAPcmFormatAndOneDataChunk) {
  const std::vector<uint8_t> bytes = sfx::EncodeWave({1, -1, 0x1234, -32768}, 2, 22050);
  const std::vector<uint8_t> expected = {
      'R', 'I', 'F', 'F', 44, 0, 0,    0,    'W', 'A', 'V',  'E',  'f',  'm',  't',  ' ', 16, 0,
      0,   0,   1,   0,   2,  0, 0x22, 0x56, 0,   0,   0x88, 0x58, 0x01, 0,    4,    0,   16, 0,
      'd', 'a', 't', 'a', 8,  0, 0,    0,    1,   0,   0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80};
  EXPECT_EQ(bytes, expected);
  const sfx::WaveInfo info = sfx::ParseWave(bytes);
  ASSERT_TRUE(info.ok) << info.error;
  EXPECT_EQ(info.samples, (std::vector<int16_t>{1, -1, 0x1234, -32768}));
}

TEST(FileFormats, TheWaveReaderSkipsOtherChunksAndRejectsDamagedFiles) {
  const std::vector<uint8_t> good = sfx::EncodeWave({5, 6, 7, 8}, 2, 22050);
  // An odd-sized chunk before the data, padded to even as RIFF wants.
  std::vector<uint8_t> withList(good.begin(), good.begin() + 36);
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  withList.insert(withList.end(), list.begin(), list.end());
  withList.insert(withList.end(), good.begin() + 36, good.end());
  withList[4] = uint8_t(withList.size() - 8);
  const sfx::WaveInfo skipped = sfx::ParseWave(withList);
  ASSERT_TRUE(skipped.ok) << skipped.error;
  EXPECT_EQ(skipped.samples, (std::vector<int16_t>{5, 6, 7, 8}));

  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut(good.begin(), good.end() - 2);
  std::vector<uint8_t> longData = good;
  longData[40] = 200;  // the data chunk claims more than the file holds
  longData[4] = uint8_t(longData.size() - 8);
  std::vector<uint8_t> noFormat = good;
  noFormat[12] = 'x';
  std::vector<uint8_t> notRiff = good;
  notRiff[0] = 'X';
  for (const Damage& d :
       {Damage{"empty", {}}, Damage{"cut short", cut}, Damage{"data past the end", longData},
        Damage{"no format", noFormat}, Damage{"not RIFF", notRiff}}) {
    const sfx::WaveInfo info = sfx::ParseWave(d.bytes);
    EXPECT_FALSE(info.ok) << d.what;
    EXPECT_FALSE(info.error.empty()) << d.what;
  }
}

TEST(FileFormats, FilesThatCannotBeWrittenAreEachReportedAndTheRestStillWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A folder where the title should go, so only that file fails.
  ASSERT_TRUE(QDir(dir.path()).mkpath("Graphics/title.bmp"));
  const auto failures = art::WriteGameFiles(dir.path().toStdString());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].path,
            (std::filesystem::path(dir.path().toStdString()) / "Graphics" / "title.bmp").string());
  EXPECT_FALSE(failures[0].reason.empty());
  for (const std::string& name : art::GameFileNames())
    if (name != "Graphics/title.bmp") {
      const QString path = dir.filePath(QString::fromStdString(name));
      EXPECT_TRUE(std::filesystem::is_regular_file(path.toStdString())) << name;
    }

  // Where no folder can be made at all, every file is reported, and nothing crashes.
  const std::string blocked = dir.filePath("Graphics/BackGround.bmp").toStdString() + "/game";
  const auto all = art::WriteGameFiles(blocked);
  EXPECT_EQ(all.size(), art::GameFileNames().size() + 2);  // both folders, then every file
}

#ifdef QUELPY_GENERATOR
TEST(FileFormats, TheGeneratorExitsWithAnErrorNamingTheFileItCouldNotWrite) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("Sounds/GUN_Fire.wav"));
  QProcess generator;
  generator.start(QUELPY_GENERATOR, {dir.path()});
  ASSERT_TRUE(generator.waitForFinished(60000));
  EXPECT_NE(generator.exitCode(), 0);
  const QString message = QString::fromLocal8Bit(generator.readAllStandardError());
  EXPECT_TRUE(message.contains("Sounds/GUN_Fire.wav")) << message.toStdString();
  EXPECT_TRUE(message.contains("cannot write")) << message.toStdString();

  QProcess fine;
  QTemporaryDir other;
  fine.start(QUELPY_GENERATOR, {other.path()});
  ASSERT_TRUE(fine.waitForFinished(60000));
  EXPECT_EQ(fine.exitCode(), 0) << fine.readAllStandardError().toStdString();
}
#endif

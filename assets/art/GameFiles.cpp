// SPDX-License-Identifier: GPL-3.0-or-later
#include "art/GameFiles.h"

#include <QFont>
#include <QPainter>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "art/BirdArt.h"
#include "art/BitmapFile.h"
#include "art/GameArt.h"
#include "art/WindowArt.h"
#include "sound/Synth.h"
#include "sound/WaveFile.h"

namespace art {
namespace {

using Maker = std::function<std::vector<uint8_t>()>;

// The samples become 16-bit PCM before the header is added, and the channel count and rate come
// from the synthesizer's own constants, so all the sounds share one format.
std::vector<uint8_t> Wave(const sfx::Stereo& sound) {
  return sfx::EncodeWave(sfx::ToPcm16(sound), sfx::kChannels, sfx::kSampleRate);
}

// Name -> how to make it, in the order the game loads them.
std::vector<std::pair<std::string, Maker>> Catalogue() {
  // Only closures are stored here; nothing is drawn or synthesized until a maker is called. The
  // makers outlive this function, so they must capture by value, as they do with n, left and make.
  // The helpers picture and sound may hold files by reference because they run only inside this
  // function.
  std::vector<std::pair<std::string, Maker>> files;
  // Each picture of the play field comes twice: at its own size under its own name, and drawn at
  // twice the size under the same name with "@2x" before the extension, for screens at 200 %.
  auto picture = [&](const std::string& stem, std::function<QImage(int scale)> make) {
    files.emplace_back("Graphics/" + stem + ".bmp", [make] { return EncodeBmp24(make(1)); });
    files.emplace_back("Graphics/" + stem + "@2x.bmp", [make] { return EncodeBmp24(make(2)); });
  };
  picture("BackGround", [](int scale) { return Background(scale); });
  // The title is drawn anew for the picture and for the mask, as are the birds and explosions
  // below, so a pair fits together only while the drawing gives the same result on every call.
  picture("title", [](int scale) { return Title(scale).picture; });
  picture("titlemask", [](int scale) { return Title(scale).mask; });
  // An icon file can hold several sizes, so the 32 and 64 pixel pointers share one file and there
  // is no "@2x" twin.
  files.emplace_back("Graphics/cursor.ico", [] {
    return EncodeIco32(std::vector<QImage>{Crosshair(1), Crosshair(2)});
  });
  // File names count from 1 and poses from 0, so BirdL1 is pose 0. Each pose adds eight files: two
  // facings, picture and mask, at two scales.
  for (int n = 1; n <= kFlightPoses; ++n) {
    const std::string digit = std::to_string(n);
    for (const bool left : {true, false}) {
      const std::string stem = std::string("Bird") + (left ? "L" : "R") + digit;
      picture(stem, [n, left](int scale) { return BirdSprite(n - 1, left, scale).picture; });
      picture(stem + "mask", [n, left](int scale) { return BirdSprite(n - 1, left, scale).mask; });
    }
  }
  for (int n = 1; n <= kExplosionStages; ++n) {
    const std::string stem = "explosion" + std::to_string(n);
    picture(stem, [n](int scale) { return ExplosionSprite(n - 1, scale).picture; });
    picture(stem + "mask", [n](int scale) { return ExplosionSprite(n - 1, scale).mask; });
  }
  auto sound = [&](const std::string& name, std::function<sfx::Stereo()> make) {
    files.emplace_back("Sounds/" + name, [make] { return Wave(make()); });
  };
  sound("GUN_Fire.wav", sfx::GunFire);
  sound("GUN_Cock.wav", sfx::GunCock);
  sound("GUN_Empty.wav", sfx::GunEmpty);
  // Unlike the pictures, the sounds take the number in the file name unchanged: Bird7.wav comes
  // from BirdCall(7).
  for (int n = 1; n <= 7; ++n)
    sound("Bird" + std::to_string(n) + ".wav", [n] { return sfx::BirdCall(n); });
  for (int n = 1; n <= 4; ++n)
    sound("Explosion" + std::to_string(n) + ".wav", [n] { return sfx::Explosion(n); });
  return files;
}

// A labelled tile of the contact sheet.
struct Tile {
  QString label;
  QImage image;
  // Whole-number enlargement on the sheet: a 16 x 16 glyph at zoom 3 takes 48 x 48 pixels.
  int zoom = 1;
};

}  // namespace

std::vector<std::string> GameFileNames() {
  std::vector<std::string> names;
  for (const auto& [name, make] : Catalogue()) names.push_back(name);
  return names;
}

// The name must match exactly, including case and the "Graphics/" or "Sounds/" prefix. Only the
// matching maker runs, and nothing is cached, so each call makes the file again.
std::vector<uint8_t> GameFileBytes(const std::string& relativePath) {
  for (const auto& [name, make] : Catalogue())
    if (name == relativePath) return make();
  return {};
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* reason) {
  // Binary mode keeps Windows from turning 0x0A bytes into line ends. Opening also empties a file
  // already at this path, so a later failure can leave a partial one. The reason pointer must not
  // be null, and it is set only on failure.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *reason = std::strerror(errno);
    return false;
  }
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Saved now because fclose may overwrite errno before the short write is reported.
  const int writeErrno = errno;
  // A full disk may only show when the buffered bytes are flushed by fclose.
  const bool closed = std::fclose(file) == 0;
  if (written != bytes.size()) {
    *reason = std::strerror(writeErrno);
    return false;
  }
  if (!closed) {
    *reason = std::strerror(errno);
    return false;
  }
  return true;
}

std::vector<WriteFailure> WriteGameFiles(const std::string& folder) {
  std::vector<WriteFailure> failures;
  namespace fs = std::filesystem;
  for (const char* sub : {"Graphics", "Sounds"}) {
    std::error_code error;
    const fs::path dir = fs::path(folder) / sub;
    // The overload with an error code reports instead of throwing, and a folder that already
    // exists is no error. After a failure the loop goes on, and the files are still tried.
    fs::create_directories(dir, error);
    if (error) failures.push_back({dir.string(), "cannot create the folder: " + error.message()});
  }
  for (const auto& [name, make] : Catalogue()) {
    const std::string path = (fs::path(folder) / name).string();
    std::string reason;
    // Each file is made just before it is written and its bytes are released afterwards, so the
    // whole set is never held in memory at once.
    if (!WriteFileBytes(path, make(), &reason)) failures.push_back({path, reason});
  }
  return failures;
}

QImage ContactSheet() {
  const QImage background = Background();
  std::vector<std::vector<Tile>> rows;

  // A backdrop for each sprite: a piece of the background, in the sky and over the hills.
  auto piece = [&](int x, int y) { return background.copy(x, y, kSpriteWidth, kSpriteHeight); };
  // The position picks the piece of background; the sprite then goes at (0, 0) because the piece
  // is already cut to its size.
  auto composed = [&](const Sprite& s, int x, int y) {
    return ComposedOver(piece(x, y), s, QPoint(0, 0));
  };

  rows.push_back(
      {{"BackGround.bmp 600x400", background}, {"back buffer's first picture", GreyLandscape()}});
  {
    const Sprite title = Title();
    // The title covers columns 76..507 and rows 13..43, so the crop of columns 60..529 and rows
    // 0..59 leaves some sky around it.
    rows.push_back({{"title.bmp", title.picture},
                    {"titlemask.bmp", title.mask},
                    {"title over the background at (76, 13)",
                     ComposedOver(background, title, QPoint(76, 13)).copy(60, 0, 470, 60)}});
  }
  for (bool left : {true, false}) {
    std::vector<Tile> pictures, masks, over, overLand;
    for (int pose = 0; pose < kFlightPoses; ++pose) {
      const Sprite s = BirdSprite(pose, left);
      const QString name = QString("Bird%1%2").arg(left ? "L" : "R").arg(pose + 1);
      pictures.push_back({name + ".bmp", s.picture});
      masks.push_back({name + "mask.bmp", s.mask});
      // The hit box outlined on the sky copy, to show the body covers it.
      QImage sky = composed(s, 20 + pose * 90, 20);
      QPainter mark(&sky);
      mark.setPen(QColor(255, 255, 255, 160));
      // A one-pixel pen draws the right and bottom edges one pixel past the rectangle's size, so
      // it is shrunk by one to keep the outline on columns 45..98 and rows 50..100.
      mark.drawRect(kHitBox.adjusted(0, 0, -1, -1));
      mark.end();
      over.push_back({name + " over sky, hit box", sky});
      // The steps keep the piece inside the 600 x 400 background: pose 4 takes columns 440..579
      // and rows 240..387.
      overLand.push_back({name + " over land", composed(s, 40 + pose * 100, 240)});
    }
    pictures.insert(pictures.end(), masks.begin(), masks.end());
    over.insert(over.end(), overLand.begin(), overLand.end());
    rows.push_back(pictures);
    rows.push_back(over);
  }
  {
    // The left-facing birds as a screen at 200 % shows them, drawn at twice the size.
    const QImage wide = Background(2);
    std::vector<Tile> row;
    for (int pose = 0; pose < kFlightPoses; ++pose) {
      const Sprite s = BirdSprite(pose, true, 2);
      // Twice the offsets of the sky row above, so each bird has the same stretch of sky behind
      // it.
      const QImage sky = wide.copy(40 + pose * 180, 40, 2 * kSpriteWidth, 2 * kSpriteHeight);
      QImage shown = ComposedOver(sky, s, QPoint(0, 0));
      QPainter mark(&shown);
      mark.setPen(QColor(255, 255, 255, 160));
      // Corner and size are doubled, not the inclusive edges: columns 45..98 become 90..197, where
      // doubling 98 would stop at 196.
      mark.drawRect(QRect(kHitBox.topLeft() * 2, kHitBox.size() * 2).adjusted(0, 0, -1, -1));
      mark.end();
      row.push_back({QString("BirdL%1@2x over sky, hit box").arg(pose + 1), shown});
    }
    rows.push_back(row);
  }
  {
    std::vector<Tile> pictures, masks, over;
    for (int stage = 0; stage < kExplosionStages; ++stage) {
      const Sprite s = ExplosionSprite(stage);
      const QString name = QString("explosion%1").arg(stage + 1);
      pictures.push_back({name + ".bmp", s.picture});
      masks.push_back({name + "mask.bmp", s.mask});
      over.push_back({name + " over the field", composed(s, 60 + stage * 90, 120 + stage * 20)});
    }
    pictures.insert(pictures.end(), masks.begin(), masks.end());
    rows.push_back(pictures);
    rows.push_back(over);
  }
  {
    QImage cursorOver = background.copy(300, 60, 32, 32);
    QPainter p(&cursorOver);
    p.drawImage(0, 0, Crosshair());
    p.end();
    QImage cursorGrass = background.copy(300, 360, 32, 32);
    p.begin(&cursorGrass);
    p.drawImage(0, 0, Crosshair());
    p.end();
    std::vector<Tile> row = {{"cursor.ico", Crosshair(), 3},
                             {"cursor over sky", cursorOver, 3},
                             {"cursor over grass", cursorGrass, 3}};
    // These are the numbers ToolbarGlyph draws; any other gives a null image and so an empty tile.
    for (int n : {1, 2, 3, 6, 7, 10, 13, 14})
      row.push_back({QString("glyph %1").arg(n), ToolbarGlyph(n), 3});
    rows.push_back(row);
  }
  {
    const QIcon icon = WindowIcon();
    QPoint hot;
    const QImage hand = PointingHand(&hot);
    rows.push_back({{"icon 16", icon.pixmap(16, 16).toImage(), 3},
                    {"icon 32", icon.pixmap(32, 32).toImage(), 3},
                    {"pointing hand", hand, 3},
                    {"HIGH SCORES bird", HiScoresBird()},
                    {"FIN bird", FinBird()},
                    {"QUIT bird", QuitBird()},
                    {"maker's logo", MakerLogo()}});
  }

  // Lay the tiles out in rows on a dialog-grey sheet, each with its label above it.
  constexpr int kGap = 10;
  constexpr int kLabel = 14;
  QFont font("DejaVu Sans");
  font.setPixelSize(10);
  int width = 0, height = kGap;
  for (const auto& row : rows) {
    // This pass must add up sizes just as the drawing pass below does, or tiles would fall off the
    // sheet. The first row, two pictures 600 x 400, needs 10 + 610 + 610 = 1230 columns and adds
    // 414 + 10 rows.
    int w = kGap, h = 0;
    for (const Tile& t : row) {
      w += t.image.width() * t.zoom + kGap;
      h = std::max(h, t.image.height() * t.zoom + kLabel);
    }
    width = std::max(width, w);
    height += h + kGap;
  }
  QImage sheet(width, height, QImage::Format_RGB32);
  sheet.fill(QColor(212, 208, 200));
  QPainter p(&sheet);
  p.setFont(font);
  int y = kGap;
  for (const auto& row : rows) {
    int x = kGap, h = 0;
    for (const Tile& t : row) {
      const int w = t.image.width() * t.zoom;
      p.setPen(Qt::black);
      // A label gets at least 60 pixels, since a 48-pixel glyph tile would cut its text short.
      p.drawText(QRect(x, y, std::max(w, 60), kLabel), Qt::AlignLeft | Qt::AlignVCenter, t.label);
      // Without the smooth-transform hint, enlarged tiles keep hard pixel edges, which shows the
      // small icons pixel by pixel.
      p.drawImage(QRect(x, y + kLabel, w, t.image.height() * t.zoom), t.image);
      x += w + kGap;
      h = std::max(h, t.image.height() * t.zoom + kLabel);
    }
    y += h + kGap;
  }
  return sheet;
}

}  // namespace art

// SPDX-License-Identifier: GPL-3.0-or-later
// A seeded game of a few thousand ticks (title screen, play with hits and misses, a pause, a game
// lost to the birds, the title again), each frame checked against the frame composed afresh from
// the game's state: the whole background, every bird that is out in slot order, the title. The
// play field's surface and the window's pixels on screen must equal it at every frame, and every
// pixel that changed must lie where the field was repainted. Run once as it is and once at
// QT_SCALE_FACTOR=2, where the field is composed at twice the density.

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "birds/modBirds.h"
#include "game/GameFixture.h"
#include "platform/BmpBytes.h"
#include "platform/gdiBitmapFile.h"

namespace {

// Pixels as the drawing layer holds them, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  bool empty() const { return pixels.empty(); }
};

Picture FromSurface(const gdi::Surface* surface) {
  if (!surface) return {};
  return {surface->width, surface->height, surface->pixels};
}

Picture Doubled(const Picture& p) {
  Picture out{2 * p.width, 2 * p.height, {}};
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.pixels[static_cast<size_t>(y * out.width + x)] =
          p.pixels[static_cast<size_t>((y / 2) * p.width + x / 2)];
  return out;
}

enum class Op { kCopy, kAnd, kOr };

// A transfer clipped against both pictures, as a block transfer does.
void Transfer(Picture& to, int x, int y, int width, int height, const Picture& from, int sx, int sy,
              Op op) {
  const int left = std::max({0, x, x - sx}), top = std::max({0, y, y - sy});
  const int right = std::min({to.width, x + width, x - sx + from.width});
  const int bottom = std::min({to.height, y + height, y - sy + from.height});
  for (int ty = top; ty < bottom; ++ty) {
    uint32_t* d = to.pixels.data() + ty * to.width;
    const uint32_t* s = from.pixels.data() + (ty - y + sy) * from.width + (sx - x);
    if (op == Op::kCopy)
      std::copy(s + left, s + right, d + left);
    else if (op == Op::kAnd)
      for (int tx = left; tx < right; ++tx) d[tx] &= s[tx];
    else
      for (int tx = left; tx < right; ++tx) d[tx] |= s[tx];
  }
}

// The twice-sized twin a test writes: the picture doubled, with every other pixel nudged, so that
// a frame drawn from it differs from one drawn from the doubled picture.
Picture TwinOf(const Picture& p) {
  Picture twin = Doubled(p);
  for (int y = 0; y < twin.height; ++y)
    for (int x = (y % 2); x < twin.width; x += 2)
      twin.pixels[static_cast<size_t>(y * twin.width + x)] ^= 0x000101u;
  return twin;
}

void WriteBmp(const QString& path, const Picture& p) {
  std::vector<uint32_t> rgb(p.pixels);
  for (uint32_t& v : rgb) v &= 0xFFFFFFu;
  bmp::write(path.toStdString(), bmp::encode(bmp::truecolour(p.width, p.height, 24, true, rgb)));
}

enum class Background { kBuilt, kMissing, kSmall };

struct FrameCase {
  const char* name;
  Background background;
  bool twins;  // writes twice-sized twins, a few of them unusable
};

void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << c.name;
}

// The picture file each entry of the bird tables holds.
std::string BirdFile(int index, bool left, bool mask) {
  const std::string name =
      index < 5 ? std::string("Bird") + (left ? "L" : "R") + std::to_string(index + 1)
                : "explosion" + std::to_string(index - 4);
  return name + (mask ? "mask" : "") + ".bmp";
}

// Collects where the play field was painted.
class PaintWatch : public QObject {
 public:
  QRegion painted;
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      painted += static_cast<QPaintEvent*>(event)->region();
      ++paints;
    }
    return false;
  }
};

class FrameByFrame : public ::testing::TestWithParam<FrameCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    const QString graphics = folder.path() + QStringLiteral("/Graphics/");
    // Only the twins this test writes exist.
    QStringList leaveOut = QDir(QStringLiteral(QUELPY_GAME_DIR "/Graphics"))
                               .entryList({QStringLiteral("*@2x.bmp")}, QDir::Files);
    if (GetParam().background != Background::kBuilt) leaveOut << QStringLiteral("BackGround.bmp");
    gametest::MakeProgramFolder(folder.path(), leaveOut);
    if (GetParam().background == Background::kSmall) {
      // Smaller than the field is laid out for: the field takes its size, the buffer keeps its own.
      Picture small{450, 300, {}};
      for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
          small.pixels.push_back(
              0xFF000000u | static_cast<uint32_t>(((x * 3) & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40));
      WriteBmp(graphics + QStringLiteral("BackGround.bmp"), small);
    }
    if (GetParam().twins) WriteTwins(graphics);

    world.emplace(folder.path());
    form = std::make_unique<frmBirds_Main>();
    ASSERT_TRUE(form->Form_Load(kSeed));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    density = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() >= 1.5 ? 2 : 1;
    ASSERT_EQ(game().gameScreen->Density(), density);
    fieldWidth = form->picScreen->ScaleWidth();
    fieldHeight = form->picScreen->ScaleHeight();
    buffer = FromSurface(gdi::SurfaceOf(form->PicBuffer->hDC()));
    const gdi::Surface* front = gdi::SurfaceOf(form->picScreen->hDC());
    ASSERT_TRUE(front);
    frontWidth = front->width;
    frontHeight = front->height;
    ASSERT_EQ(frontWidth, density * fieldWidth);
    form->picScreen->installEventFilter(&watch);
  }

  void TearDown() override {
    form.reset();
    world.reset();
  }

  void WriteTwins(const QString& graphics) {
    for (const QString& name : QDir(graphics).entryList({QStringLiteral("*.bmp")}, QDir::Files)) {
      const Picture one{FromPixelsOfFile(graphics + name)};
      const QString twin = QString(name).replace(QStringLiteral(".bmp"), QStringLiteral("@2x.bmp"));
      if (name == QStringLiteral("BirdL1mask.bmp")) continue;  // its sprite's twin goes unused
      if (name == QStringLiteral("BirdR2mask.bmp")) {
        WriteBmp(graphics + twin, one);  // not twice the size: unusable
        continue;
      }
      Picture picture = TwinOf(one);
      if (name == QStringLiteral("explosion3.bmp")) {
        picture = Doubled(one);  // one pixel too narrow: unusable
        Picture narrow{picture.width - 1, picture.height, {}};
        for (int y = 0; y < picture.height; ++y)
          for (int x = 0; x < narrow.width; ++x)
            narrow.pixels.push_back(picture.pixels[static_cast<size_t>(y * picture.width + x)]);
        WriteBmp(graphics + twin, narrow);
        continue;
      }
      WriteBmp(graphics + twin, picture);
      usableTwins[name.toStdString()] = picture;
    }
  }

  static Picture FromPixelsOfFile(const QString& path) {
    const gdi::HDC dc = gdi::CreateCompatibleDC(0);
    const gdi::HBITMAP bitmap = gdi::LoadImage(path.toStdString());
    gdi::SelectObject(dc, bitmap);
    Picture p = FromSurface(gdi::SurfaceOf(dc));
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bitmap);
    return p;
  }

  // A picture at the field's density: its twin where it and its partner both have a usable one.
  const Picture& Source(const std::string& file, bool twin) {
    const std::string key = file + (twin ? "@2x" : "");
    auto found = sources.find(key);
    if (found != sources.end()) return found->second;
    Picture one = FromPixelsOfFile(folder.path() + QStringLiteral("/Graphics/") +
                                   QString::fromStdString(file));
    Picture shown =
        twin ? usableTwins.at(file) : (density == 2 && !one.empty() ? Doubled(one) : one);
    return sources.emplace(key, std::move(shown)).first->second;
  }

  bool HasTwin(const std::string& file) const {
    return density == 2 && usableTwins.count(file) > 0;
  }

  void ExpectClear() {
    const bool twin = HasTwin("BackGround.bmp");
    Transfer(buffer, 0, 0, density * fieldWidth, density * fieldHeight,
             Source("BackGround.bmp", twin), 0, 0, Op::kCopy);
  }

  void ExpectDraw(const std::string& spriteFile, const std::string& maskFile, int x, int y,
                  int width, int height) {
    const bool twins = HasTwin(spriteFile) && HasTwin(maskFile);
    const int d = density;
    Transfer(buffer, d * x, d * y, d * width, d * height, Source(maskFile, twins), 0, 0, Op::kAnd);
    Transfer(buffer, d * x, d * y, d * width, d * height, Source(spriteFile, twins), 0, 0, Op::kOr);
  }

  void ExpectBirds() {
    for (const auto& bird : game().birds) {
      if (!bird->exist()) continue;
      const bool left = bird->facing() == -1;
      ExpectDraw(BirdFile(bird->frame(), left, false), BirdFile(bird->frame(), left, true),
                 bird->posX(), bird->posY(), 140, 148);
    }
  }

  // One tick, the frame it should show worked out beside it, and every check of the frame.
  void Step() {
    before = gametest::PixelsOf(form->picScreen->hDC());
    const int32_t state = game().gameState;
    watch.painted = QRegion();
    watch.paints = 0;
    form->tmrGame_Timer();
    ++ticks;

    int shows = 1;
    if (state == modGame::kStopped) {
      ExpectClear();
      ExpectBirds();
      ExpectDraw("title.bmp", "titlemask.bmp", 76, 13, 432, 31);
    } else if (state == modGame::kRunning) {
      ExpectClear();
      if (game().gameState == modGame::kStopped) {
        ++gamesLost;
        ExpectClear();
        ++shows;  // the plain field while the game-over window is up
      }
      ExpectBirds();
    }
    // Each frame shown is repainted in one or two rectangles.
    EXPECT_LE(watch.paints, 2 * shows) << "tick " << ticks;
    CheckFrame();
  }

  void CheckFrame() {
    const gdi::Surface* shown = gdi::SurfaceOf(form->picScreen->hDC());
    ASSERT_TRUE(shown);
    const QRect inner = form->picScreen->contentsRect();
    const QPoint onWindow = form->picScreen->mapTo(form.get(), inner.topLeft()) * density;
    auto* store = form->backingStore();
    ASSERT_TRUE(store && store->paintDevice()->devType() == QInternal::Image);
    const auto* screen = static_cast<const QImage*>(store->paintDevice());
    ASSERT_EQ(screen->format(), QImage::Format_RGB32);
    const size_t rowBytes = static_cast<size_t>(frontWidth) * sizeof(uint32_t);
    for (int y = 0; y < frontHeight; ++y) {
      // Every frame shown is the buffer as composed; a paused frame shows it again.
      const uint32_t* want = buffer.pixels.data() + y * buffer.width;
      const uint32_t* got = shown->pixels.data() + y * shown->width;
      const uint32_t* was = before.data() + y * shown->width;
      const auto* seen =
          reinterpret_cast<const uint32_t*>(screen->constScanLine(onWindow.y() + y)) + onWindow.x();
      if (std::memcmp(got, want, rowBytes) == 0 && std::memcmp(seen, want, rowBytes) == 0 &&
          std::memcmp(was, got, rowBytes) == 0)
        continue;
      for (int x = 0; x < frontWidth; ++x) {
        const bool repainted =
            was[x] == got[x] ||
            watch.painted.contains(inner.topLeft() + QPoint(x / density, y / density));
        if (got[x] != want[x] || seen[x] != want[x] || !repainted) {
          ADD_FAILURE() << "tick " << ticks << " state " << game().gameState << ", pixel (" << x
                        << ", " << y << "): field " << std::hex << got[x] << ", on screen "
                        << seen[x] << ", composed afresh " << want[x] << ", before " << was[x]
                        << std::dec << (repainted ? "" : ", not repainted");
          failed = true;
          return;
        }
      }
    }
  }

  // Shoots at the box of the first flying bird.
  void ShootABird() {
    for (const auto& bird : game().birds)
      if (bird->state() == clsBird::kFlying) {
        form->picScreen_MouseDown(Qt::LeftButton, {}, static_cast<float>(bird->posX() + 70),
                                  static_cast<float>(bird->posY() + 75));
        return;
      }
  }

  static constexpr uint32_t kSeed = 4711;

  QTemporaryDir folder;
  MessageBoxes messages;
  gametest::ModalCloser closer;
  // The game the window made at start-up.
  modGame& game() const { return form->game(); }

  std::optional<gameworld::GameWorld> world;
  std::unique_ptr<frmBirds_Main> form;
  PaintWatch watch;
  int density = 1;
  int fieldWidth = 0, fieldHeight = 0;
  Picture buffer;
  int frontWidth = 0, frontHeight = 0;
  std::vector<uint32_t> before;
  std::map<std::string, Picture> usableTwins, sources;
  int ticks = 0;
  int gamesLost = 0;
  bool failed = false;
};

TEST_P(FrameByFrame, EveryFrameIsTheFrameComposedAfreshAndOnlyWhatChangedIsRepainted) {
  constexpr int kTitleTicks = 300, kShootingTicks = 500, kPauseTicks = 40, kMostPlayTicks = 3000;
  for (int i = 0; i < kTitleTicks && !failed; ++i) Step();
  form->mnuGo_Click();
  for (int i = 0; i < kShootingTicks && !failed; ++i) {
    Step();
    if (i % 9 == 0) ShootABird();
    if (i % 17 == 0) form->picScreen_MouseDown(Qt::LeftButton, {}, 3.0f, 396.0f);
    if (i == kShootingTicks / 5) {
      ASSERT_EQ(game().gameState, modGame::kRunning);
      form->mnuPause_Click();
      for (int p = 0; p < kPauseTicks && !failed; ++p) Step();
      form->mnuGo_Click();
    }
  }
  // No more shots: the birds gather until they win.
  for (int i = 0; i < kMostPlayTicks && !failed && game().gameState == modGame::kRunning; ++i)
    Step();
  EXPECT_EQ(gamesLost, 1);
  for (int i = 0; i < kTitleTicks && !failed; ++i) Step();
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameByFrame,
                         ::testing::Values(FrameCase{"BuiltPictures", Background::kBuilt, false},
                                           FrameCase{"WithTwins", Background::kBuilt, true},
                                           FrameCase{"NoBackground", Background::kMissing, true},
                                           FrameCase{"SmallBackground", Background::kSmall, false}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The play field on a screen of a fractional scale (CTest runs this at QT_SCALE_FACTOR=1.25 and
// 1.5): composed at twice the density and brought to the screen's pixels with smooth filtering,
// never by repeating pixels, while positions and hits stay in the field's 600 x 400 pixels. Each
// frame on screen is checked against the field's surface: every screen pixel must be the surface
// colours of the surface pixels around the place it shows, so a stale, shifted or unfiltered
// frame fails.

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "game/GameFixture.h"

namespace {

// Of the field's screen columns (or rows), how many may equal their neighbour: stretching 600
// pixels to 750 by repeating would make one in five do so.
constexpr double kMostRepeated = 0.03;
// Filtering in fixed point rounds each weight and each sum.
constexpr double kTolerance = 5;

class FractionalScale : public ::testing::Test {
 protected:
  void SetUp() override {
    ratio = qApp->devicePixelRatio();
    if (ratio <= 1 || ratio == 2) GTEST_SKIP() << "only at a fractional scale";
    ASSERT_TRUE(folder.isValid());
    gametest::MakeProgramFolder(folder.path(), {});
    world.emplace(folder.path());
    form = std::make_unique<frmBirds_Main>();
    ASSERT_TRUE(form->Form_Load(kSeed));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  void TearDown() override {
    form.reset();
    world.reset();
  }

  // The screen's pixels of the field, those wholly inside it, each beside the place of the
  // surface it shows.
  struct ScreenField {
    const QImage* screen = nullptr;
    int left = 0, top = 0, right = 0, bottom = 0;  // screen pixels, right and bottom excluded
    double originX = 0, originY = 0;               // the field's top-left corner on screen
  };

  ScreenField Field() const {
    ScreenField f;
    QBackingStore* store = form->backingStore();
    EXPECT_TRUE(store && store->paintDevice()->devType() == QInternal::Image);
    f.screen = static_cast<const QImage*>(store->paintDevice());
    const QRect inner = form->picScreen->contentsRect();
    const QPoint onWindow = form->picScreen->mapTo(form.get(), inner.topLeft());
    f.originX = onWindow.x() * ratio;
    f.originY = onWindow.y() * ratio;
    f.left = static_cast<int>(std::ceil(f.originX));
    f.top = static_cast<int>(std::ceil(f.originY));
    f.right = static_cast<int>(std::floor(f.originX + inner.width() * ratio));
    f.bottom = static_cast<int>(std::floor(f.originY + inner.height() * ratio));
    return f;
  }

  // Every screen pixel of the field is the surface sampled at the place it shows, blended from
  // the four nearest surface pixels by their distance (bilinear filtering), to within kTolerance
  // in each channel.
  void ExpectShowsTheSurfaceFiltered(int tick) {
    const gdi::Surface* surface = gdi::SurfaceOf(form->picScreen->hDC());
    ASSERT_TRUE(surface);
    const ScreenField f = Field();
    const double perScreenPixel = 2 / ratio;  // surface pixels
    const auto channel = [surface](int u, int v, int shift) {
      u = std::clamp(u, 0, surface->width - 1);
      v = std::clamp(v, 0, surface->height - 1);
      return static_cast<double>(
          (surface->pixels[static_cast<size_t>(v) * static_cast<size_t>(surface->width) +
                           static_cast<size_t>(u)] >>
           shift) &
          0xFFu);
    };
    for (int y = f.top; y < f.bottom; ++y) {
      const double sy = (y + 0.5 - f.originY) * perScreenPixel - 0.5;
      const int v = static_cast<int>(std::floor(sy));
      const double fy = sy - v;
      const auto* line = reinterpret_cast<const uint32_t*>(f.screen->constScanLine(y));
      for (int x = f.left; x < f.right; ++x) {
        const double sx = (x + 0.5 - f.originX) * perScreenPixel - 0.5;
        const int u = static_cast<int>(std::floor(sx));
        const double fx = sx - u;
        for (int shift : {0, 8, 16}) {
          const double want =
              (1 - fy) * ((1 - fx) * channel(u, v, shift) + fx * channel(u + 1, v, shift)) +
              fy * ((1 - fx) * channel(u, v + 1, shift) + fx * channel(u + 1, v + 1, shift));
          const int got = static_cast<int>((line[x] >> shift) & 0xFFu);
          worst = std::max(worst, std::abs(got - want));
          if (std::abs(got - want) > kTolerance)
            FAIL() << "tick " << tick << ", screen pixel (" << x << ", " << y << "): channel "
                   << shift << " is " << got << ", filtered from the surface " << want;
        }
      }
    }
  }

  // The share of the field's screen columns equal to their left neighbour, and of its rows equal
  // to the one above.
  std::pair<double, double> RepeatedShares() const {
    const ScreenField f = Field();
    const auto at = [&f](int x, int y) {
      return reinterpret_cast<const uint32_t*>(f.screen->constScanLine(y))[x];
    };
    int columns = 0, rows = 0;
    for (int x = f.left + 1; x < f.right; ++x) {
      bool same = true;
      for (int y = f.top; y < f.bottom && same; ++y) same = at(x, y) == at(x - 1, y);
      columns += same;
    }
    for (int y = f.top + 1; y < f.bottom; ++y) {
      bool same = true;
      for (int x = f.left; x < f.right && same; ++x) same = at(x, y) == at(x, y - 1);
      rows += same;
    }
    return {static_cast<double>(columns) / (f.right - f.left - 1),
            static_cast<double>(rows) / (f.bottom - f.top - 1)};
  }

  static constexpr uint32_t kSeed = 4711;

  QTemporaryDir folder;
  MessageBoxes messages;
  gametest::ModalCloser closer;
  // The game the window made at start-up.
  modGame& game() const { return form->game(); }

  std::optional<gameworld::GameWorld> world;
  std::unique_ptr<frmBirds_Main> form;
  qreal ratio = 1;
  double worst = 0;
};

TEST_F(FractionalScale, EveryFrameIsComposedAtTwiceTheDensityAndShownFilteredNotRepeated) {
  ASSERT_EQ(game().gameScreen->Density(), 2);
  EXPECT_EQ(form->picScreen->ScaleWidth(), 600);
  EXPECT_EQ(form->picScreen->ScaleHeight(), 400);
  const gdi::Surface* surface = gdi::SurfaceOf(form->picScreen->hDC());
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->width, 1200);
  EXPECT_EQ(surface->height, 800);

  constexpr int kTitleTicks = 15, kPlayTicks = 40;
  int tick = 0;
  for (; tick < kTitleTicks && !HasFatalFailure(); ++tick) {
    form->tmrGame_Timer();
    ExpectShowsTheSurfaceFiltered(tick);
  }
  const auto [columns, rows] = RepeatedShares();
  EXPECT_LT(columns, kMostRepeated) << "columns equal to their left neighbour";
  EXPECT_LT(rows, kMostRepeated) << "rows equal to the one above";
  RecordProperty("repeated_columns", std::to_string(columns));
  RecordProperty("repeated_rows", std::to_string(rows));

  form->mnuGo_Click();
  for (; tick < kTitleTicks + kPlayTicks && !HasFatalFailure(); ++tick) {
    form->tmrGame_Timer();
    ExpectShowsTheSurfaceFiltered(tick);
  }
  RecordProperty("worst_channel_error", std::to_string(worst));
}

// A click lands where the player sees it: the field's own pixels, whatever the scale.
TEST_F(FractionalScale, AClickOnABirdHitsItInTheFieldsOwnPixels) {
  form->mnuGo_Click();
  clsBird* target = nullptr;
  for (int i = 0; i < 200 && !target; ++i) {
    form->tmrGame_Timer();
    for (const auto& bird : game().birds)
      if (bird->state() == clsBird::kFlying && bird->posX() >= 0 && bird->posX() <= 600 - 140 &&
          bird->posY() >= 0 && bird->posY() <= 400 - 148) {
        target = bird.get();
        break;
      }
  }
  ASSERT_TRUE(target) << "no bird flew wholly inside the field";
  const QPoint inner = form->picScreen->contentsRect().topLeft();
  const int score = game().score;
  QTest::mouseClick(form->picScreen, Qt::LeftButton, {},
                    inner + QPoint(target->posX() + 70, target->posY() + 75));
  EXPECT_EQ(target->state(), clsBird::kExploding);
  EXPECT_GT(game().score, score);
}

}  // namespace

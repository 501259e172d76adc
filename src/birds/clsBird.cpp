// SPDX-License-Identifier: GPL-3.0-or-later
#include "birds/clsBird.h"

#include <cmath>
#include <limits>

#include "birds/RandomPercent.h"
#include "birds/modBirds.h"
#include "graphics/GameScreen.h"
#include "platform/Random.h"
#include "sound/modSound.h"

namespace {

constexpr int16_t kStartColumnRight = 610;  // beyond the right edge, facing left
constexpr int16_t kStartColumnLeft = -150;  // beyond the left edge, facing right
constexpr double kStartRows = 320;
constexpr double kSideChance = 50;  // RandomPercent() below this: enter from the right

constexpr float kCallChance = 7.0f;  // per mille, tested in single precision
constexpr double kTurnChance = 20;   // per mille, each axis
constexpr double kCallIndexes = 6;   // r x 6 rounded: calls 0 to 6
constexpr double kExplosionIndexes = 3;

constexpr int kLeftBound = -50;
constexpr int kRightBound = 510;
constexpr int kTopBound = -10;
constexpr int kBottomBound = 310;

constexpr double kFrameStep = 1.5;  // frameTimer at which the picture steps
constexpr int16_t kFlightFrames = 5;
constexpr int16_t kFirstExplosionFrame = 5;
constexpr int16_t kEndOfExplosion = 10;
constexpr double kSinkSpeed = 5;

// The hit box, inclusive, relative to the picture's corner.
constexpr int kBoxLeft = 45;
constexpr int kBoxRight = 98;
constexpr int kBoxTop = 50;
constexpr int kBoxBottom = 100;

// Rounds to the nearest whole pixel, halves to even (nearbyint in the default rounding mode).
// Play keeps positions within about -170..630, but a value outside the 16-bit range is clamped
// before the cast, because converting it unclamped would be undefined.
int16_t roundToPixel(double value) {
  const double rounded = std::nearbyint(value);
  constexpr double lo = std::numeric_limits<int16_t>::min();
  constexpr double hi = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(rounded < lo ? lo : (rounded > hi ? hi : rounded));
}

// A random table index: r x count rounded halves to even, so both end values are half as likely.
size_t randomIndex(double count) {
  return static_cast<size_t>(std::nearbyint(Rnd() * count));
}

}  // namespace

void clsBird::init(GameScreen& Gscreen) {
  mScreen = &Gscreen;
}

void clsBird::appear() {
  if (mFields.state != kIdle) return;
  mFields.frameTimer = 0;
  mFields.state = kFlying;
  mFields.frame = 0;
  mFields.facing = (RandomPercent() < kSideChance) ? -1 : 1;
  mFields.posY = roundToPixel(Rnd() * kStartRows);
  mFields.posX = (mFields.facing == -1) ? kStartColumnRight : kStartColumnLeft;
  // Written in this order on purpose: r * 2.8 + 7 differs in the last bit and can flip a
  // half-way rounding of the position later.
  mFields.speedX = Rnd() * 40 / 100 * 7 + 7;
  mFields.speedY = Rnd() * 40 / 100 * 2 + 2;
  if (RandomPercent() < kSideChance) mFields.speedY = -mFields.speedY;
}

void clsBird::draw() {
  if (mFields.state == kIdle || mScreen == nullptr) return;
  const auto& frames = (mFields.facing == -1) ? mTables->leftFrames : mTables->rightFrames;
  const auto& masks = (mFields.facing == -1) ? mTables->leftMasks : mTables->rightMasks;
  const auto frame = static_cast<size_t>(mFields.frame);
  const MemoryDC* sprite = frames[frame].get();
  const MemoryDC* mask = masks[frame].get();
  if (sprite == nullptr || mask == nullptr) return;
  mScreen->draw(*sprite, *mask, mFields.posX, mFields.posY);
}

void clsBird::move() {
  if (mFields.state == kIdle) return;

  // The call's index is drawn even while the sound is off, so the sequence of draws never
  // depends on the sound switch.
  if (static_cast<float>(Rnd() * 1000.0) < kCallChance) {
    const size_t k = randomIndex(kCallIndexes);
    if (mTables->birdSounds[k]) mSound->PlaySnd(*mTables->birdSounds[k]);
  }
  if (Rnd() * 1000 < kTurnChance) mFields.speedX = -mFields.speedX;
  if (Rnd() * 1000 < kTurnChance) mFields.speedY = -mFields.speedY;

  // The sum is rounded as a double: the dropped fraction is not carried into the next move.
  mFields.posX = roundToPixel(mFields.posX + mFields.speedX);
  mFields.posY = roundToPixel(mFields.posY + mFields.speedY);

  // The position is not clamped: a bird past a bound turns and comes back over the next moves.
  if (mFields.posX < kLeftBound) mFields.speedX = std::fabs(mFields.speedX);
  if (mFields.posX > kRightBound) mFields.speedX = -std::fabs(mFields.speedX);
  if (mFields.posY < kTopBound) mFields.speedY = std::fabs(mFields.speedY);
  if (mFields.posY > kBottomBound) mFields.speedY = -std::fabs(mFields.speedY);

  mFields.facing = (mFields.speedX > 0) ? 1 : -1;

  mFields.frameTimer = mFields.frameTimer + 1;
  if (mFields.frameTimer >= kFrameStep) {
    mFields.frameTimer = 0;
    mFields.frame = static_cast<int16_t>(mFields.frame + 1);
    if (mFields.state == kFlying && mFields.frame >= kFlightFrames) {
      mFields.frame = 0;
    } else if (mFields.state == kExploding && mFields.frame >= kEndOfExplosion) {
      mFields.state = kIdle;
    }
  }
}

bool clsBird::hit(int16_t x, int16_t y) {
  if (mFields.state != kFlying) return false;
  const bool inBox = mFields.posX + kBoxLeft <= x && x <= mFields.posX + kBoxRight &&
                     mFields.posY + kBoxTop <= y && y <= mFields.posY + kBoxBottom;
  if (!inBox) return false;
  mFields.state = kExploding;
  mFields.frame = kFirstExplosionFrame;
  const size_t k = randomIndex(kExplosionIndexes);
  if (mTables->explosionSounds[k]) mSound->PlaySnd(*mTables->explosionSounds[k]);
  mFields.speedY = kSinkSpeed;
  return true;
}

void clsBird::Zero() {
  mFields.state = kIdle;
}

bool clsBird::exist() const {
  return mFields.state != kIdle;
}

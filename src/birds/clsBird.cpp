#include "birds/clsBird.h"

#include <cmath>
#include <limits>

#include "birds/Constants.h"
#include "birds/modBirds.h"
#include "graphics/GameScreen.h"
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
int16_t RoundToPixel(double value) {
  const double rounded = std::nearbyint(value);
  constexpr double lo = std::numeric_limits<int16_t>::min();
  constexpr double hi = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(rounded < lo ? lo : (rounded > hi ? hi : rounded));
}

// A random table index: r x count rounded halves to even, so both end values are half as likely.
int RandomIndex(double count) {
  return static_cast<int>(std::nearbyint(Rnd() * count));
}

}  // namespace

void clsBird::init(GameScreen& Gscreen) {
  screen = &Gscreen;
}

void clsBird::appear() {
  if (f.state != kIdle) return;
  f.frameTimer = 0;
  f.state = kFlying;
  f.frame = 0;
  f.facing = (RandomPercent() < kSideChance) ? -1 : 1;
  f.posY = RoundToPixel(Rnd() * kStartRows);
  f.posX = (f.facing == -1) ? kStartColumnRight : kStartColumnLeft;
  // Written in this order on purpose: r * 2.8 + 7 differs in the last bit and can flip a
  // half-way rounding of the position later.
  f.speedX = Rnd() * 40 / 100 * 7 + 7;
  f.speedY = Rnd() * 40 / 100 * 2 + 2;
  if (RandomPercent() < kSideChance) f.speedY = -f.speedY;
}

void clsBird::draw() {
  if (f.state == kIdle || screen == nullptr) return;
  const auto& frames = (f.facing == -1) ? leftFrames : rightFrames;
  const auto& masks = (f.facing == -1) ? leftMasks : rightMasks;
  const MemoryDC* sprite = frames[f.frame].get();
  const MemoryDC* mask = masks[f.frame].get();
  if (sprite == nullptr || mask == nullptr) return;
  screen->draw(*sprite, *mask, f.posX, f.posY);
}

void clsBird::move() {
  if (f.state == kIdle) return;

  // The call's index is drawn even while the sound is off, so the sequence of draws never
  // depends on the sound switch.
  if (static_cast<float>(Rnd() * 1000.0) < kCallChance) {
    const int k = RandomIndex(kCallIndexes);
    if (birdSounds[k]) PlaySnd(*birdSounds[k]);
  }
  if (Rnd() * 1000 < kTurnChance) f.speedX = -f.speedX;
  if (Rnd() * 1000 < kTurnChance) f.speedY = -f.speedY;

  // The sum is rounded as a double: the dropped fraction is not carried into the next move.
  f.posX = RoundToPixel(f.posX + f.speedX);
  f.posY = RoundToPixel(f.posY + f.speedY);

  // The position is not clamped: a bird past a bound turns and comes back over the next moves.
  if (f.posX < kLeftBound) f.speedX = std::fabs(f.speedX);
  if (f.posX > kRightBound) f.speedX = -std::fabs(f.speedX);
  if (f.posY < kTopBound) f.speedY = std::fabs(f.speedY);
  if (f.posY > kBottomBound) f.speedY = -std::fabs(f.speedY);

  f.facing = (f.speedX > 0) ? 1 : -1;

  f.frameTimer = f.frameTimer + 1;
  if (f.frameTimer >= kFrameStep) {
    f.frameTimer = 0;
    f.frame = static_cast<int16_t>(f.frame + 1);
    if (f.state == kFlying && f.frame >= kFlightFrames) {
      f.frame = 0;
    } else if (f.state == kExploding && f.frame >= kEndOfExplosion) {
      f.state = kIdle;
    }
  }
}

bool clsBird::hit(int16_t x, int16_t y) {
  if (f.state != kFlying) return false;
  const bool inBox = f.posX + kBoxLeft <= x && x <= f.posX + kBoxRight && f.posY + kBoxTop <= y &&
                     y <= f.posY + kBoxBottom;
  if (!inBox) return false;
  f.state = kExploding;
  f.frame = kFirstExplosionFrame;
  const int k = RandomIndex(kExplosionIndexes);
  if (explosionSounds[k]) PlaySnd(*explosionSounds[k]);
  f.speedY = kSinkSpeed;
  return true;
}

void clsBird::Zero() {
  f.state = kIdle;
}

bool clsBird::exist() const {
  return f.state != kIdle;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One bird of the shooting gallery: it enters from beyond a side edge, flies a slightly random
// path turned back at fixed bounds, flaps, calls now and then, and explodes when shot.

#include <cstdint>

class GameScreen;
class modBirds;
class modSound;

// The bird's own fields, by value. They live in one record so that the read-only views below can
// carry the fields' own names.
struct BirdFields {
  int16_t posX = 0;       // left edge of the picture
  int16_t posY = 0;       // top edge of the picture
  double speedX = 0;      // pixels per move; the sign is the direction of flight
  double speedY = 0;      // pixels per move; positive is downward
  int32_t state = 0;      // 0 idle, 1 flying, 2 exploding
  int16_t frame = 0;      // picture to draw: 0-4 flying, 5-9 exploding
  double frameTimer = 0;  // moves since the last picture step
  int32_t facing = 0;     // -1 flying left, +1 flying right, 0 before the first appear

  bool operator==(const BirdFields&) const = default;
};

class clsBird {
 public:
  // Bird states.
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kFlying = 1;
  static constexpr int32_t kExploding = 2;

  // The bird draws from the shared tables and plays through the sound switch it is given; both
  // outlive it.
  clsBird(const modBirds& tables, const modSound& sound) : mTables(&tables), mSound(&sound) {}

  void init(GameScreen& Gscreen);
  void appear();
  void draw();
  void move();
  bool hit(int16_t x, int16_t y);
  void Zero();
  bool exist() const;

  // Read-only views of the fields.
  int16_t posX() const { return mFields.posX; }
  int16_t posY() const { return mFields.posY; }
  double speedX() const { return mFields.speedX; }
  double speedY() const { return mFields.speedY; }
  int32_t state() const { return mFields.state; }
  int16_t frame() const { return mFields.frame; }
  double frameTimer() const { return mFields.frameTimer; }
  int32_t facing() const { return mFields.facing; }
  const BirdFields& fields() const { return mFields; }

  // TEST ONLY: puts the bird into a given state. The game never calls it.
  void setForTest(const BirdFields& fields) { mFields = fields; }

 private:
  BirdFields mFields;
  GameScreen* mScreen = nullptr;  // shared with the game, not owned
  const modBirds* mTables;
  const modSound* mSound;
};

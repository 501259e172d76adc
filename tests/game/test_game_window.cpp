// SPDX-License-Identifier: GPL-3.0-or-later
// The game on a window of the tests' own: a fresh game starts as the program starts, and what the
// rules show (the gauges' ranges, the status every 5th tick, the pointer, the speed, the windows a
// finished game opens) reaches the window through GameWindow alone.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "game/modGame.h"
#include "support/GameWorld.h"
#include "support/MessageBoxes.h"

namespace {

using gameworld::FakeGameWindow;
using Gauges = FakeGameWindow::Gauges;
using Press = FakeGameWindow::Press;
using StatusButton = GameWindow::StatusButton;

constexpr uint32_t kSeed = 20240611;
constexpr int kNoDrop = GameWindow::kNoDropPointer;
constexpr int kCustom = GameWindow::kCustomPointer;

// Runs the rules with no real form: each test gets a program folder of its own and a world built
// on it, and the fake window records each call the game makes, so a test compares whole lists and
// also catches calls that should not come.
class FakeWindowGame : public ::testing::Test {
 protected:
  // Names the pictures to leave out of the folder. SetUp asks for them, and not the constructor,
  // because a derived class's override is not yet in force while the base is being constructed.
  virtual QStringList MissingPictures() const { return {}; }

  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    gameworld::MakeProgramFolder(folder.path(), MissingPictures());
    world.emplace(folder.path());
  }
  // The world ends here, before the members go, so the game is gone while its folder and the
  // message recorder still exist.
  void TearDown() override { world.reset(); }

  // A started game, with what start-up showed forgotten.
  modGame& Started() {
    modGame* game = world->StartFakeGame(kSeed);
    EXPECT_NE(game, nullptr) << "no sound device";
    // Start-up itself sets the gauges' ranges; clearing the record lets a test expect exact lists
    // of what came later.
    window().Forget();
    return *game;
  }
  FakeGameWindow& window() { return world->window(); }

  // Calls the rule directly, so no event loop or timer is involved and the tick numbers are exact.
  void Tick(modGame& game, int count) {
    for (int i = 0; i < count; ++i) game.GameTick();
  }

  QTemporaryDir folder;
  MessageBoxes messages;
  std::optional<gameworld::GameWorld> world;
};

TEST_F(FakeWindowGame, AFreshGameStartsAsTheProgramStartsAndShowsNothing) {
  const modGame& game = world->MakeFakeGame();
  EXPECT_EQ(game.tickCount, 0);
  EXPECT_EQ(game.gameState, modGame::kStopped);
  EXPECT_EQ(game.score, 0);
  // The interval is still 0 here; the start value is set later, by the window or by start-up.
  EXPECT_EQ(game.timerInterval, 0);
  EXPECT_FALSE(game.soundSwitch);
  EXPECT_FALSE(game.sound.SoundIsOn());
  EXPECT_EQ(game.gameTimer, nullptr);
  EXPECT_EQ(game.gameScreen, nullptr);
  EXPECT_EQ(game.birdCount, 0);
  EXPECT_EQ(game.bullets, 0);
  EXPECT_FALSE(game.titleReady);
  for (const auto& bird : game.birds) EXPECT_EQ(bird, nullptr);
  for (const auto* picture : {game.titleImage.get(), game.titleMask.get()})
    EXPECT_EQ(picture, nullptr);
  for (const auto* sound : {game.sndFire.get(), game.sndCock.get(), game.sndEmpty.get()})
    EXPECT_EQ(sound, nullptr);
  const modBirds& tables = game.birdTables;
  for (const auto* table :
       {&tables.leftFrames, &tables.rightFrames, &tables.leftMasks, &tables.rightMasks})
    for (const auto& picture : *table) EXPECT_EQ(picture, nullptr);
  for (const auto& sound : tables.birdSounds) EXPECT_EQ(sound, nullptr);
  for (const auto& sound : tables.explosionSounds) EXPECT_EQ(sound, nullptr);

  // Nothing has been forgotten yet, so the record covers the making of the game too.
  const FakeGameWindow& shown = window();
  EXPECT_TRUE(shown.ranges.empty() && shown.gauges.empty() && shown.scores.empty() &&
              shown.presses.empty() && shown.pointers.empty() && shown.mouseIcons.empty() &&
              shown.gameOvers.empty() && shown.offered.empty());
  EXPECT_EQ(shown.landscapes, 0);
}

TEST_F(FakeWindowGame, InitGameSetsTheGaugesRangesAndTakesTheWindowsTimerAndField) {
  modGame* game = world->StartFakeGame(kSeed);
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(messages.all().empty());
  // The speed gauge runs from 20 to 70, which as 90 less the interval stands for intervals from 70
  // down to 20; birds and bullets both end at 10.
  EXPECT_EQ(window().ranges, (std::vector<FakeGameWindow::Ranges>{{20, 70, 10, 10}}));
  EXPECT_EQ(game->gameTimer, &window().timer);
  EXPECT_EQ(window().landscapes, 0) << "the built background covers the field";
  EXPECT_TRUE(game->soundSwitch);
  EXPECT_TRUE(game->sound.SoundIsOn());
  // Nothing else is shown before the first tick.
  EXPECT_TRUE(window().gauges.empty() && window().scores.empty() && window().presses.empty());
}

class FakeWindowWithoutBackground : public FakeWindowGame {
 protected:
  QStringList MissingPictures() const override { return {QStringLiteral("BackGround.bmp")}; }
};

TEST_F(FakeWindowWithoutBackground, InitGamePaintsTheBuffersLandscapeOnce) {
  ASSERT_NE(world->StartFakeGame(kSeed), nullptr);
  // Exactly one painting: with no background picture to cover the field, the landscape has to be
  // put there, but not again.
  EXPECT_EQ(window().landscapes, 1);
  EXPECT_EQ(messages.all().size(), 1u) << "the missing background is reported";
}

TEST_F(FakeWindowGame, EveryFifthTickShowsTheStatusThroughTheWindow) {
  modGame& game = Started();
  Tick(game, 4);
  EXPECT_TRUE(window().scores.empty() && window().gauges.empty() && window().presses.empty());
  Tick(game, 1);
  // The title screen: one bird, a full gun, the Sound and Stop buttons pressed.
  EXPECT_EQ(window().scores, (std::vector<QString>{QStringLiteral("0")}));
  // Speed 90 - 50 = 40, one title bird, ten bullets.
  EXPECT_EQ(window().gauges, (std::vector<Gauges>{{40, 1, 10}}));
  EXPECT_EQ(window().presses,
            (std::vector<Press>{{StatusButton::Sound, true}, {StatusButton::Stop, true}}));

  window().Forget();
  // The switch and the new state reach the buttons only at the next status, while the pointer
  // changes as soon as the game starts.
  game.ToggleSound();
  game.GoGame();
  EXPECT_EQ(window().pointers, std::vector<int>{kCustom});
  EXPECT_EQ(window().mouseIcons, std::vector<Qt::CursorShape>{Qt::BitmapCursor});
  // One step takes 3 ms off the interval, 50 to 47, and the window's own timer gets it at once.
  game.SpeedUp();
  EXPECT_EQ(window().timer.interval(), 47);
  // Ticks 6 to 10 hold one 5th tick, so each list gets one status.
  Tick(game, 5);
  ASSERT_EQ(window().gauges.size(), 1u);
  EXPECT_EQ(window().gauges[0].speed, 90 - 47);
  // The status comes before the frame: the 10th tick's survival point shows at the next one.
  EXPECT_EQ(window().scores, (std::vector<QString>{QStringLiteral("0")}));
  EXPECT_EQ(game.score, 1);
  EXPECT_EQ(window().presses,
            (std::vector<Press>{{StatusButton::Sound, false}, {StatusButton::Play, true}}));

  window().Forget();
  game.PauseGame();
  EXPECT_EQ(window().pointers, std::vector<int>{kNoDrop});
  Tick(game, 5);
  EXPECT_EQ(window().presses,
            (std::vector<Press>{{StatusButton::Sound, false}, {StatusButton::Pause, true}}));
}

TEST_F(FakeWindowGame, ALostGameOpensTheGameOverWindowAndStopOffersTheScore) {
  modGame& game = Started();
  Tick(game, 1);
  game.GoGame();
  game.score = 1234;
  // Raising the count alone is enough, with no ten birds placed: the rule goes by birdCount.
  game.birdCount = 10;  // the next running frame finds ten live birds
  window().Forget();
  // This is tick 2, which gives no survival point, so the score is still 1234 when the window
  // opens.
  Tick(game, 1);
  EXPECT_EQ(window().gameOvers, std::vector<int32_t>{1234}) << "read as the window closed";
  EXPECT_EQ(game.gameState, modGame::kStopped);
  // The rules only open the game-over window; they do not offer the score themselves. Stopping a
  // running game does offer it, as the next steps show.
  EXPECT_TRUE(window().offered.empty());

  game.GoGame();
  game.score = 777;
  game.StopGame();
  EXPECT_EQ(window().offered, std::vector<int32_t>{777});
  EXPECT_EQ(game.gameState, modGame::kStopped);
  // The state is already stopped, so a second call must not offer 777 again.
  game.StopGame();  // a stopped game offers nothing
  EXPECT_EQ(window().offered.size(), 1u);
  EXPECT_EQ(window().gameOvers.size(), 1u);
}

}  // namespace

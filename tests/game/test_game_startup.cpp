// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the end of the program: what Form_Load leaves behind, the seed, and the pictures
// and sound device that may be missing.

#include <QProgressBar>

#include "GameFixture.h"
#include "art/WindowArt.h"
#include "birds/modBirds.h"
#include "platform/audio.h"

namespace gametest {
namespace {

TEST_F(GameTest, StartUpLeavesTheGameReadyForItsFirstTick) {
  EXPECT_TRUE(messages.all().empty());
  EXPECT_EQ(game().timerInterval, 50);
  EXPECT_EQ(form->tmrGame.interval(), 50);
  EXPECT_EQ(form->tmrGame.timerType(), Qt::PreciseTimer);
  EXPECT_FALSE(form->tmrGame.isActive()) << "the timer starts only once start-up has finished";
  EXPECT_EQ(game().gameTimer, &form->tmrGame);
  EXPECT_TRUE(game().soundSwitch);
  EXPECT_TRUE(game().sound.SoundIsOn());
  EXPECT_EQ(game().gameState, modGame::kStopped);
  EXPECT_EQ(game().tickCount, 0);

  EXPECT_EQ(form->controls().pbSpeed->minimum(), 20);
  EXPECT_EQ(form->controls().pbSpeed->maximum(), 70);
  EXPECT_EQ(form->controls().pbBirds->maximum(), 10);
  EXPECT_EQ(form->controls().pbBullets->maximum(), 10);

  // Each gun sound is created and loaded before the next, so they take slots in this order.
  const Sound* guns[] = {game().sndFire.get(), game().sndCock.get(), game().sndEmpty.get()};
  const char* files[] = {"\\Sounds\\GUN_Fire.wav", "\\Sounds\\GUN_Cock.wav",
                         "\\Sounds\\GUN_Empty.wav"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(guns[i], nullptr);
    EXPECT_EQ(soundSlots.at(static_cast<size_t>(guns[i]->slot())).soundFile, files[i]);
    EXPECT_NE(soundSlots.at(static_cast<size_t>(guns[i]->slot())).buffer, nullptr) << files[i];
    if (i > 0) {
      EXPECT_GT(guns[i]->slot(), guns[i - 1]->slot());
    }
  }
  for (const auto& bird : game().birds) {
    ASSERT_NE(bird, nullptr);
    EXPECT_FALSE(bird->exist());
  }
  ASSERT_NE(game().titleImage, nullptr);
  EXPECT_EQ(game().titleImage->Xsize(), 432);
  EXPECT_EQ(game().titleImage->Ysize(), 31);
  EXPECT_GT(game().titleImage->HDC(), 0);
  EXPECT_GT(game().titleMask->HDC(), 0);
  EXPECT_EQ(form->picScreen->ScaleWidth(), 600);
  EXPECT_EQ(form->picScreen->ScaleHeight(), 400);
  EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/scores.dat")))
      << "the score table was loaded (and a new file made)";
}

TEST_F(GameTest, TheSameSeedPlaysTheSameGame) {
  Tick(40);
  const BirdFields first = game().birds[0]->fields();
  form.reset();
  form = std::make_unique<frmBirds_Main>();
  ASSERT_TRUE(form->Form_Load(kSeed));
  Tick(40);
  EXPECT_EQ(game().birds[0]->fields(), first);
}

// The program maps its window between the two steps of start-up: the first fixes the window and
// loads the score table, and nothing of the game exists yet; after the second, the window shows
// and the game plays exactly as after Form_Load.
TEST_F(GameTest, StartUpInTwoStepsShowsTheSameWindowAndPlaysTheSameGame) {
  Tick(40);
  const std::vector<uint32_t> frame = FieldPixels();
  const BirdFields bird = game().birds[0]->fields();
  const QSize size = form->size();
  const std::vector<SoundSlot> tableBefore = soundSlots;
  form.reset();

  form = std::make_unique<frmBirds_Main>();
  ASSERT_TRUE(form->LoadWindow());
  EXPECT_EQ(form->size(), size) << "the size the window is mapped at is its size";
  EXPECT_EQ(FieldPixels(), BackgroundPixels());
  EXPECT_EQ(form->tmrGame.interval(), 50);
  EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/scores.dat")));
  EXPECT_EQ(game().gameScreen, nullptr);
  EXPECT_EQ(game().sndFire, nullptr);

  form->LoadGame(kSeed);
  EXPECT_TRUE(messages.all().empty());
  EXPECT_EQ(form->controls().pbSpeed->minimum(), 20);
  EXPECT_EQ(form->controls().pbBirds->maximum(), 10);
  EXPECT_EQ(form->size(), size);
  ASSERT_EQ(soundSlots.size(), tableBefore.size());
  for (size_t i = 0; i < tableBefore.size(); ++i)
    EXPECT_EQ(soundSlots[i].soundFile, tableBefore[i].soundFile) << "the same slot for each sound";
  Tick(40);
  EXPECT_EQ(game().birds[0]->fields(), bird);
  EXPECT_EQ(FieldPixels(), frame);
}

// The end of the window gives back every sound slot and every picture that the window and its
// game made: the drawing layer holds what it held before the window.
TEST_F(GameTest, TheEndOfTheWindowReleasesEverySound) {
  form.reset();
  const int dcs = gdi::LiveDCs();
  const int bitmaps = gdi::LiveBitmaps();
  form = std::make_unique<frmBirds_Main>();
  ASSERT_TRUE(form->Form_Load(kSeed));
  Tick();
  ASSERT_GT(soundSlots.size(), 3u);
  ASSERT_GT(gdi::LiveDCs(), dcs);
  form.reset();
  for (const SoundSlot& slot : soundSlots) EXPECT_TRUE(slot.free);
  EXPECT_EQ(gdi::LiveDCs(), dcs);
  EXPECT_EQ(gdi::LiveBitmaps(), bitmaps);
}

// What a game leaves behind must not reach the next window: the next window's game starts as the
// program starts (the interval at the start value its window sets), with empty bird tables.
TEST_F(GameTest, TheEndOfTheWindowLeavesTheGameAsTheProgramStarts) {
  StartRunningGame();
  PlaceBird(0, 100, 100);
  game().birdCount = 1;
  Tick(31);
  ASSERT_GT(game().score, 0);
  form.reset();
  form = std::make_unique<frmBirds_Main>();
  ASSERT_TRUE(form->LoadWindow());
  EXPECT_EQ(game().tickCount, 0);
  EXPECT_EQ(game().gameState, modGame::kStopped);
  EXPECT_EQ(game().score, 0);
  EXPECT_EQ(game().timerInterval, modGame::kStartInterval);
  EXPECT_FALSE(game().soundSwitch);
  EXPECT_EQ(game().gameTimer, nullptr);
  EXPECT_EQ(game().birdCount, 0);
  EXPECT_EQ(game().bullets, 0);
  EXPECT_FALSE(game().titleReady);
  for (const auto& bird : game().birds) EXPECT_EQ(bird, nullptr);
  for (const auto* object : {game().titleImage.get(), game().titleMask.get()})
    EXPECT_EQ(object, nullptr);
  for (const auto* sound : {game().sndFire.get(), game().sndCock.get(), game().sndEmpty.get()})
    EXPECT_EQ(sound, nullptr);
  const modBirds& tables = game().birdTables;
  for (const auto* table :
       {&tables.leftFrames, &tables.rightFrames, &tables.leftMasks, &tables.rightMasks})
    for (const auto& picture : *table) EXPECT_EQ(picture, nullptr);
  for (const auto& sound : tables.birdSounds) EXPECT_EQ(sound, nullptr);
  for (const auto& sound : tables.explosionSounds) EXPECT_EQ(sound, nullptr);
  EXPECT_FALSE(game().sound.SoundIsOn());
}

class MissingBackground : public GameTest {
 protected:
  QStringList MissingPictures() const override { return {QStringLiteral("BackGround.bmp")}; }
};

TEST_F(MissingBackground, IsReportedByNameAndPlayGoesOnOnAFullField) {
  const auto named = std::count_if(messages.all().begin(), messages.all().end(), [](auto& m) {
    return m.text.contains(QStringLiteral("BackGround.bmp"));
  });
  EXPECT_EQ(named, 1);
  EXPECT_EQ(form->picScreen->ScaleWidth(), 600);
  EXPECT_EQ(form->picScreen->ScaleHeight(), 400);
  Tick(10);
  form->mnuGo_Click();
  Tick(10);
  EXPECT_EQ(game().gameState, modGame::kRunning);
  EXPECT_EQ(game().score, 2);
}

// The back buffer's landscape is all the field has under the birds when nothing clears it.
TEST_F(MissingBackground, TheFieldShowsTheBackBuffersLandscapeUnderTheTitle) {
  Tick();
  const std::vector<uint32_t> field = FieldPixels();
  const QImage landscape = art::GreyLandscape().convertToFormat(QImage::Format_RGB32);
  int same = 0, looked = 0;
  for (int y = 50; y < 400; y += 50)
    for (int x = 10; x < 600; x += 50, ++looked)
      same += field[static_cast<size_t>(y * 600 + x)] == landscape.pixel(x, y);
  // A bird may cover a few of the places.
  EXPECT_GT(same, looked * 3 / 4);
}

class MissingPointer : public GameTest {
 protected:
  QStringList MissingPictures() const override { return {QStringLiteral("cursor.ico")}; }
};

TEST_F(MissingPointer, IsReportedAtGoAndTheCrosshairIsUsed) {
  EXPECT_TRUE(messages.all().empty()) << "the pointer is read at a game start, not at start-up";
  Tick();
  form->mnuGo_Click();
  ASSERT_EQ(messages.all().size(), 1u);
  EXPECT_TRUE(
      messages.all()[0].text.contains(toolkit::ProgramPath("\\Graphics\\cursor.ico").c_str()));
  EXPECT_EQ(game().gameState, modGame::kRunning);
  EXPECT_EQ(FieldPointer(), Qt::CrossCursor);
}

TEST_F(MissingPointer, ADamagedFileIsReportedTheSameWay) {
  QFile damaged(folder.path() + QStringLiteral("/Graphics/cursor.ico"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("not an icon at all");
  damaged.close();
  Tick();
  form->mnuGo_Click();
  ASSERT_EQ(messages.all().size(), 1u);
  EXPECT_EQ(FieldPointer(), Qt::CrossCursor);
  // Put right between games, the file is read again at the next start.
  damaged.remove();
  QFile::link(QStringLiteral(QUELPY_GAME_DIR "/Graphics/cursor.ico"), damaged.fileName());
  form->mnuPause_Click();
  game().gameState = modGame::kStopped;
  form->mnuGo_Click();
  EXPECT_EQ(messages.all().size(), 1u);
  EXPECT_EQ(FieldPointer(), Qt::BitmapCursor);
}

// Without a sound device start-up stops at once with the message, before anything is made.
TEST_F(GameTest, NoSoundDeviceEndsStartUp) {
  form.reset();
  messages.clear();
  audio::CloseDevice();
  const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
  qputenv("SDL_AUDIODRIVER", "no-such-driver");
  {
    frmBirds_Main failing;
    EXPECT_FALSE(failing.Form_Load(kSeed));
    EXPECT_EQ(failing.game().gameScreen, nullptr);
    EXPECT_EQ(failing.game().sndFire, nullptr);
  }
  qputenv("SDL_AUDIODRIVER", driver);
  EXPECT_EQ(messages.count(QStringLiteral("Unable to initialize DirectSound.")), 1);
  EXPECT_EQ(messages.all().size(), 1u);
}

}  // namespace
}  // namespace gametest

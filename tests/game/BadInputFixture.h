// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A game started as main() starts it, from a copy of the built program folder that a test may
// damage first: the messages caught, every dialog answered (the name box typed into and accepted,
// any other window closed), and one whole round played: a tick, Go, a bird, a shot, Stop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>

#include "birds/clsBird.h"
#include "game/GameFixture.h"
#include "game/frmBirds_Main.h"
#include "game/modGame.h"
#include "platform/PictureBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Random.h"
#include "scores/ScoresCodec.h"
#include "scores/ScoresFile.h"
#include "scores/frmHiScores.h"
#include "sound/DSound.h"
#include "sound/modSound.h"
#include "support/GameWorld.h"
#include "support/MessageBoxes.h"
#include "support/ModalCloser.h"
#include "ui/Forms.h"

namespace badinput {

// Copies every file of the built Graphics/ and Sounds/ (real copies, so that a test may damage,
// remove or lock them), with the scores.dat of a fresh table: a missing one would be made by ten
// saves, each waiting for the disk.
inline bool CopyProgramFolder(const QString& to) {
  ScoreTable fresh;
  for (size_t i = 0; i < kShownSlots; ++i) fresh[i] = {"No One", 0};
  const std::string scores = SerializeScores(fresh, ChecksumOf(fresh));
  QFile scoresFile(to + QStringLiteral("/scores.dat"));
  if (!scoresFile.open(QIODevice::WriteOnly) ||
      scoresFile.write(scores.data(), static_cast<qint64>(scores.size())) !=
          static_cast<qint64>(scores.size()))
    return false;
  scoresFile.close();
  const QString built = QStringLiteral(QUELPY_GAME_DIR);
  for (const QString& sub : {QStringLiteral("Graphics"), QStringLiteral("Sounds")}) {
    if (!QDir(to).mkdir(sub)) return false;
    const QDir from(built + QLatin1Char('/') + sub);
    for (const QString& name : from.entryList(QDir::Files))
      if (!QFile::copy(from.filePath(name), to + QLatin1Char('/') + sub + QLatin1Char('/') + name))
        return false;
  }
  return true;
}

class BadInputTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSeed = 20240611;

  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(CopyProgramFolder(folder.path()));
    world.emplace(folder.path());
  }

  void TearDown() override {
    form.reset();
    world.reset();
  }

  QString PathOf(const QString& relative) const {
    return folder.path() + QLatin1Char('/') + relative;
  }
  bool WriteFile(const QString& relative, const QByteArray& bytes) const {
    QFile file(PathOf(relative));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
  }
  QByteArray ReadFile(const QString& relative) const {
    QFile file(PathOf(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // What main() does before the event loop runs.
  void StartUp() {
    form = std::make_unique<frmBirds_Main>();
    ASSERT_TRUE(form->Form_Load(kSeed));
    form->show();
    ReportFailedSounds();
  }

  // The game the window made at start-up.
  modGame& game() const { return form->game(); }

  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) form->tmrGame_Timer();
  }

  int Messages(const QString& text) const { return messages.count(text); }
  int MessagesNaming(const QString& fragment) const {
    int n = 0;
    for (const CaughtMessage& m : messages.all()) n += m.text.contains(fragment) ? 1 : 0;
    return n;
  }

  // The title screen, Go, a bird brought in, shot at the centre of its hit box, its explosion
  // drawn, and Stop with the name typed in. Checks each step; the score reached is returned.
  int32_t PlayRound() {
    Tick();
    EXPECT_TRUE(game().titleReady);
    form->mnuGo_Click();
    EXPECT_EQ(game().gameState, modGame::kRunning);
    ScriptRnd({0.0});  // the next running tick brings a bird in
    Tick();
    const clsBird* target = nullptr;
    for (const auto& bird : game().birds)
      if (bird->state() == clsBird::kFlying) target = bird.get();
    EXPECT_NE(target, nullptr) << "no bird came in";
    if (!target) return -1;
    const int32_t before = game().score;
    form->picScreen_MouseDown(Qt::LeftButton, Qt::NoModifier, target->posX() + 71.0f,
                              target->posY() + 75.0f);
    EXPECT_EQ(game().score, before + 50) << "the shot missed";
    EXPECT_EQ(target->state(), clsBird::kExploding);
    EXPECT_EQ(game().bullets, 10) << "a hit gives the bullet back";
    Tick(20);  // the explosion sinks through its pictures
    const int32_t reached = game().score;
    form->mnuStop_Click();
    EXPECT_EQ(game().gameState, modGame::kStopped);
    Tick();
    EXPECT_TRUE(game().titleReady);
    return reached;
  }

  // The entry is in the high-score table and in the file that LoadScores reads.
  void ExpectSaved(const std::string& name, int32_t entryScore) const {
    const ScoreTable& table = HiScoresForm().scoreTable;
    EXPECT_EQ(table[0].entryName, name);
    EXPECT_EQ(table[0].entryScore, entryScore);
    ScoresFileContents contents;
    ASSERT_FALSE(ReadScoresFile(ScoresFilePaths().readPath, contents).has_value());
    const ParsedScores saved = ParseScores(contents.bytes);
    EXPECT_TRUE(saved.complete);
    EXPECT_EQ(saved.storedChecksum, ChecksumOf(saved.table));
    EXPECT_EQ(saved.table[0].entryName, name);
    EXPECT_EQ(saved.table[0].entryScore, entryScore);
  }

  QTemporaryDir folder;
  MessageBoxes messages;
  ModalCloser dialogs{QStringLiteral("Tester")};  // types this name into the name box
  std::optional<gameworld::GameWorld> world;
  std::unique_ptr<frmBirds_Main> form;
};

}  // namespace badinput

// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input tried on purpose against the whole game: every picture and sound missing in turn,
// damaged pictures and sounds, a damaged and a truncated scores.dat, a folder where scores.dat
// cannot be written, and names with markup or letters outside Windows-1252. Each time the game
// says what is wrong (its own message where it has one, the file's name where it has none), goes
// on, and loses no score.

#include <unistd.h>

#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <vector>

#include "BadInputFixture.h"
#include "support/Permissions.h"

namespace badinput {
namespace {

const QString kDcFailure = QStringLiteral("Failure in creating dc");
const QString kSoundsFailed =
    QStringLiteral("These sounds could not be loaded; the game plays on without them:");
const QString kInvalidScores = QStringLiteral("Invalid Scores file! Scores reset.");

// When the game names a missing picture by its file, besides the memory bitmap's own message.
enum class Named { Never, AtStartUp, AtGo };

struct PictureCase {
  std::string file;
  int dcFailures;  // "Failure in creating dc" once per memory bitmap that loads the file
  Named named;
};

std::vector<PictureCase> PictureCases() {
  std::vector<PictureCase> cases = {
      // The play field's own picture is named; the compositor's copy fails as a memory bitmap.
      {"BackGround.bmp", 1, Named::AtStartUp},
      // The pointer is read only at a game start, by the toolkit, not as a memory bitmap.
      {"cursor.ico", 0, Named::AtGo},
      {"title.bmp", 1, Named::Never},
      {"titlemask.bmp", 1, Named::Never},
  };
  for (const char* side : {"L", "R"})
    for (int i = 1; i <= 5; ++i)
      for (const char* mask : {"", "mask"})
        cases.push_back(
            {std::string("Bird") + side + std::to_string(i) + mask + ".bmp", 1, Named::Never});
  // Both facings load their own explosion: each file is read, and fails, twice.
  for (int i = 1; i <= 5; ++i)
    for (const char* mask : {"", "mask"})
      cases.push_back({"explosion" + std::to_string(i) + mask + ".bmp", 2, Named::Never});
  return cases;
}

const std::vector<std::string> kSounds = {
    "GUN_Fire.wav",   "GUN_Cock.wav",   "GUN_Empty.wav",  "Bird1.wav",      "Bird2.wav",
    "Bird3.wav",      "Bird4.wav",      "Bird5.wav",      "Bird6.wav",      "Bird7.wav",
    "Explosion1.wav", "Explosion2.wav", "Explosion3.wav", "Explosion4.wav",
};

QStringList Names(const std::vector<std::string>& names) {
  QStringList list;
  for (const std::string& name : names) list << QString::fromStdString(name);
  list.sort();
  return list;
}

// The tables below cover exactly the files the build makes: a new picture or sound gets no
// silent pass.
TEST(BadInputFiles, TheTablesNameEveryBuiltPictureAndSound) {
  std::vector<std::string> pictures;
  for (const PictureCase& c : PictureCases()) pictures.push_back(c.file);
  const QDir built(QStringLiteral(QUELPY_GAME_DIR));
  QStringList graphics = QDir(built.filePath(QStringLiteral("Graphics"))).entryList(QDir::Files);
  QStringList sounds = QDir(built.filePath(QStringLiteral("Sounds"))).entryList(QDir::Files);
  // The pictures drawn at twice the size ("name@2x.bmp") are no file the game needs at 100 %.
  graphics.removeIf([](const QString& name) { return name.contains(QStringLiteral("@2x.")); });
  graphics.sort();
  sounds.sort();
  EXPECT_EQ(Names(pictures), graphics);
  EXPECT_EQ(Names(kSounds), sounds);
  EXPECT_EQ(pictures.size(), 34u);
  EXPECT_EQ(kSounds.size(), 14u);
}

// --- Missing pictures -------------------------------------------------------------------------

class MissingPicture : public BadInputTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(MissingPicture, IsReportedAndTheGamePlaysWithoutIt) {
  const PictureCase& c = GetParam();
  const QString file = QString::fromStdString(c.file);
  ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("Graphics/") + file)));
  StartUp();
  const QString fullPath = QString::fromStdString(toolkit::ProgramPath("\\Graphics\\" + c.file));
  EXPECT_EQ(Messages(kDcFailure), c.dcFailures);
  EXPECT_EQ(MessagesNaming(fullPath), c.named == Named::AtStartUp ? 1 : 0);
  const size_t atStartUp = messages.all().size();
  EXPECT_EQ(atStartUp, static_cast<size_t>(c.dcFailures + (c.named == Named::AtStartUp)));

  const int32_t reached = PlayRound();
  EXPECT_EQ(MessagesNaming(fullPath), c.named == Named::Never ? 0 : 1);
  EXPECT_EQ(messages.all().size(), atStartUp + (c.named == Named::AtGo)) << "nothing else said";
  EXPECT_EQ(dialogs.shown,
            QStringList({QStringLiteral("QInputDialog"), QStringLiteral("frmHiScores")}));
  ExpectSaved("Tester", reached);
}

INSTANTIATE_TEST_SUITE_P(EachInTurn, MissingPicture, ::testing::ValuesIn(PictureCases()),
                         [](const auto& param) {
                           std::string name = param.param.file;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

// --- Missing sounds ---------------------------------------------------------------------------

class MissingSound : public BadInputTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(MissingSound, IsNamedInOneMessageAndTheGamePlaysWithoutIt) {
  ASSERT_TRUE(
      QFile::remove(PathOf(QStringLiteral("Sounds/") + QString::fromStdString(GetParam()))));
  StartUp();
  ASSERT_EQ(messages.all().size(), 1u);
  const QString text = messages.all()[0].text;
  EXPECT_TRUE(text.startsWith(kSoundsFailed)) << text.toStdString();
  EXPECT_TRUE(
      text.contains(QString::fromStdString(toolkit::ProgramPath("\\Sounds\\" + GetParam()))))
      << text.toStdString();
  EXPECT_EQ(text.count(QLatin1Char('\n')), 1) << "only the missing sound is listed";

  const int32_t reached = PlayRound();
  EXPECT_EQ(messages.all().size(), 1u);
  ExpectSaved("Tester", reached);
}

INSTANTIATE_TEST_SUITE_P(EachInTurn, MissingSound, ::testing::ValuesIn(kSounds),
                         [](const auto& param) {
                           std::string name = param.param;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

// --- Damaged pictures and sounds --------------------------------------------------------------

enum class Damage {
  Empty,
  Truncated,
  Garbage,
  HugeDimensions,
  PixelsPastTheEnd,
  RiffCutInFormat,
  AFolder,  // a folder where the file should be
};

const char* NameOf(Damage d) {
  switch (d) {
    case Damage::Empty:
      return "Empty";
    case Damage::Truncated:
      return "Truncated";
    case Damage::Garbage:
      return "Garbage";
    case Damage::HugeDimensions:
      return "HugeDimensions";
    case Damage::PixelsPastTheEnd:
      return "PixelsPastTheEnd";
    case Damage::RiffCutInFormat:
      return "RiffCutInFormat";
    case Damage::AFolder:
      return "AFolder";
  }
  return "";
}

void PutU32(QByteArray& bytes, int offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

QByteArray Damaged(QByteArray bytes, Damage damage) {
  switch (damage) {
    case Damage::Empty:
      return {};
    case Damage::Truncated:
      return bytes.left(bytes.size() / 2);
    case Damage::Garbage: {
      QRandomGenerator random(7);
      for (auto& b : bytes) b = static_cast<char>(random.bounded(256));
      bytes[0] = 'X';  // never by chance a valid signature
      return bytes;
    }
    case Damage::HugeDimensions:
      // The header claims 4000 x 4000 pixels; the file holds a bird's worth.
      PutU32(bytes, 18, 4000);
      PutU32(bytes, 22, 4000);
      return bytes;
    case Damage::PixelsPastTheEnd:
      PutU32(bytes, 10, static_cast<uint32_t>(bytes.size()) + 16);
      return bytes;
    case Damage::RiffCutInFormat:
      return bytes.left(30);
    case Damage::AFolder:
      break;
  }
  return bytes;
}

class DamageTest : public BadInputTest {
 protected:
  bool Spoil(const QString& relative, Damage damage) const {
    if (damage != Damage::AFolder) return WriteFile(relative, Damaged(ReadFile(relative), damage));
    return QFile::remove(PathOf(relative)) && QDir(folder.path()).mkpath(relative);
  }
};

struct DamagedPictureCase {
  std::string file;
  Damage damage;
};

class DamagedPicture : public DamageTest,
                       public ::testing::WithParamInterface<DamagedPictureCase> {};

TEST_P(DamagedPicture, IsReportedLikeAMissingOneAndTheGamePlays) {
  const QString relative = QStringLiteral("Graphics/") + QString::fromStdString(GetParam().file);
  ASSERT_TRUE(Spoil(relative, GetParam().damage));
  StartUp();
  const bool background = GetParam().file == "BackGround.bmp";
  EXPECT_EQ(Messages(kDcFailure), 1);
  EXPECT_EQ(
      MessagesNaming(QString::fromStdString(toolkit::ProgramPath("\\Graphics\\BackGround.bmp"))),
      background ? 1 : 0);
  EXPECT_EQ(messages.all().size(), background ? 2u : 1u);
  if (background) {
    EXPECT_EQ(form->picScreen->ScaleWidth(), 600) << "a plain field of the designed size";
    EXPECT_EQ(form->picScreen->ScaleHeight(), 400);
  }
  const int32_t reached = PlayRound();
  ExpectSaved("Tester", reached);
}

std::vector<DamagedPictureCase> DamagedPictureCases() {
  std::vector<DamagedPictureCase> cases;
  for (const char* file : {"BackGround.bmp", "BirdL3.bmp"})
    for (Damage d : {Damage::Empty, Damage::Truncated, Damage::Garbage, Damage::HugeDimensions,
                     Damage::PixelsPastTheEnd, Damage::AFolder})
      cases.push_back({file, d});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedPicture, ::testing::ValuesIn(DamagedPictureCases()),
                         [](const auto& param) {
                           std::string name =
                               param.param.file.substr(0, param.param.file.find('.'));
                           return name + "_" + NameOf(param.param.damage);
                         });

struct DamagedSoundCase {
  std::string file;
  Damage damage;
};

class DamagedSound : public DamageTest, public ::testing::WithParamInterface<DamagedSoundCase> {};

TEST_P(DamagedSound, IsNamedAndTheGamePlaysWithoutIt) {
  const QString relative = QStringLiteral("Sounds/") + QString::fromStdString(GetParam().file);
  ASSERT_TRUE(Spoil(relative, GetParam().damage));
  StartUp();
  ASSERT_EQ(messages.all().size(), 1u);
  EXPECT_TRUE(messages.all()[0].text.startsWith(kSoundsFailed));
  EXPECT_TRUE(messages.all()[0].text.contains(
      QString::fromStdString(toolkit::ProgramPath("\\Sounds\\" + GetParam().file))));
  const int32_t reached = PlayRound();
  EXPECT_EQ(messages.all().size(), 1u);
  ExpectSaved("Tester", reached);
}

std::vector<DamagedSoundCase> DamagedSoundCases() {
  std::vector<DamagedSoundCase> cases;
  for (const char* file : {"GUN_Fire.wav", "Explosion2.wav"})
    for (Damage d : {Damage::Empty, Damage::Garbage, Damage::RiffCutInFormat, Damage::AFolder})
      cases.push_back({file, d});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedSound, ::testing::ValuesIn(DamagedSoundCases()),
                         [](const auto& param) {
                           std::string name =
                               param.param.file.substr(0, param.param.file.find('.'));
                           return name + "_" + NameOf(param.param.damage);
                         });

// A RIFF file whose data chunk claims more than the file holds: what is there is played, as
// far as it goes, and nothing is read past the end.
TEST_F(BadInputTest, ASoundCutInItsDataPlaysWhatItHas) {
  const QString relative = QStringLiteral("Sounds/GUN_Fire.wav");
  const QByteArray whole = ReadFile(relative);
  ASSERT_TRUE(WriteFile(relative, whole.left(whole.size() / 2 + 1)));
  StartUp();
  EXPECT_TRUE(messages.all().empty());
  ASSERT_NE(game().sndFire, nullptr);
  EXPECT_NE(soundSlots.at(static_cast<size_t>(game().sndFire->slot())).buffer, nullptr);
  const int32_t reached = PlayRound();
  ExpectSaved("Tester", reached);
}

// A well-formed picture smaller than the size it is drawn at: drawn as far as it goes, never read
// past its pixels, and not reported, as it is no damage.
TEST_F(BadInputTest, PicturesSmallerThanTheirDrawnSizeAreDrawnAsFarAsTheyGo) {
  QByteArray onePixel(58, '\0');  // a 24-bit 1 x 1 bitmap, one white pixel
  onePixel[0] = 'B';
  onePixel[1] = 'M';
  PutU32(onePixel, 2, 58);
  PutU32(onePixel, 10, 54);
  PutU32(onePixel, 14, 40);
  PutU32(onePixel, 18, 1);
  PutU32(onePixel, 22, 1);
  onePixel[26] = 1;
  onePixel[28] = 24;
  onePixel[54] = onePixel[55] = onePixel[56] = static_cast<char>(0xFF);
  for (const char* file : {"BirdL1.bmp", "BirdL1mask.bmp", "BirdR1.bmp", "BirdR1mask.bmp",
                           "title.bmp", "titlemask.bmp", "explosion1.bmp", "explosion1mask.bmp"})
    ASSERT_TRUE(WriteFile(QStringLiteral("Graphics/") + QString::fromLatin1(file), onePixel));
  StartUp();
  EXPECT_TRUE(messages.all().empty());
  const int32_t reached = PlayRound();
  ExpectSaved("Tester", reached);
}

// --- scores.dat -------------------------------------------------------------------------------

// A file as the game writes it, with one real entry above the nine empty ones.
std::string ValidScoresFile() {
  ScoreTable table;
  table[0] = {"Alice", 500};
  for (size_t i = 1; i < kShownSlots; ++i) table[i] = {"No One", 0};
  return SerializeScores(table, ChecksumOf(table));
}

struct ScoresDamage {
  const char* name;
  std::string (*make)();
  // A file from which not even the first name can be read holds an empty table with the checksum
  // 0: it is a new file, reset without a message.
  bool invalid;
};

const ScoresDamage kScoresDamages[] = {
    {"ChecksumWrong",
     [] {
       std::string bytes = ValidScoresFile();
       bytes[4] = 'X';  // a letter of the name changed, the checksum not
       return bytes;
     },
     true},
    {"FirstEntryScrambled",
     [] {
       std::string bytes = ValidScoresFile();
       QRandomGenerator random(11);
       // Alice's name and score become noise; the lengths still lead from field to field.
       for (size_t i = 2; i < 11; ++i) bytes[i] = static_cast<char>(random.bounded(256));
       return bytes;
     },
     true},
    {"GarbageFromTheFirstLength",
     [] {
       std::string bytes = ValidScoresFile();
       QRandomGenerator random(11);
       for (char& b : bytes) b = static_cast<char>(random.bounded(256));
       bytes[0] = bytes[1] = '\xFF';  // a first name longer than the file
       return bytes;
     },
     false},
    {"Truncated", [] { return ValidScoresFile().substr(0, 20); }, true},
    {"CutBeforeTheChecksum",
     [] {
       const std::string bytes = ValidScoresFile();
       return bytes.substr(0, bytes.size() - 4);
     },
     true},
};

class DamagedScores : public BadInputTest, public ::testing::WithParamInterface<ScoresDamage> {};

TEST_P(DamagedScores, AreResetWithTheMessageAndTheNextScoreIsKept) {
  const std::string bytes = GetParam().make();
  ASSERT_TRUE(WriteFile(QStringLiteral("scores.dat"),
                        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))));
  StartUp();
  const size_t said = GetParam().invalid ? 1 : 0;
  EXPECT_EQ(Messages(kInvalidScores), static_cast<int>(said));
  EXPECT_EQ(messages.all().size(), said);
  for (size_t i = 0; i < kShownSlots; ++i) {
    EXPECT_EQ(HiScoresForm().scoreTable[i], (ScoreEntry{"No One", 0})) << "slot " << i;
  }
  // The reset table was written back: the next start reads it without complaint.
  ScoresFileContents contents;
  ASSERT_FALSE(ReadScoresFile(PathOf(QStringLiteral("scores.dat")).toStdString(), contents));
  const ParsedScores reset = ParseScores(contents.bytes);
  EXPECT_EQ(reset.storedChecksum, ChecksumOf(reset.table));
  EXPECT_NE(reset.storedChecksum, 0);

  const int32_t reached = PlayRound();
  EXPECT_EQ(messages.all().size(), said);
  ExpectSaved("Tester", reached);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedScores, ::testing::ValuesIn(kScoresDamages),
                         [](const auto& param) { return std::string(param.param.name); });

// --- A folder where scores.dat cannot be written ----------------------------------------------

// As root no permission stops a write, so the file is made impossible instead: scores.dat is a
// folder. Reading it fails, and so does every save; each failure is said with its reason, the
// table lives on in memory, and the folder is left alone.
TEST_F(BadInputTest, ScoresThatCannotBeWrittenAreReportedAndKeptForTheSession) {
  ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("scores.dat"))));
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("scores.dat")));
  StartUp();
  ASSERT_EQ(messages.all().size(), 1u);
  EXPECT_TRUE(messages.all()[0].text.contains(QStringLiteral("scores.dat")))
      << messages.all()[0].text.toStdString();
  EXPECT_TRUE(messages.all()[0].text.contains(QStringLiteral("Error Number: ")));
  EXPECT_EQ(HiScoresForm().scoreTable[0], (ScoreEntry{"No One", 0}));

  const int32_t reached = PlayRound();
  ASSERT_EQ(messages.all().size(), 2u) << "the failed save is reported";
  const QString saveFailure = messages.all()[1].text;
  EXPECT_TRUE(saveFailure.contains(QStringLiteral("Could not save"))) << saveFailure.toStdString();
  EXPECT_TRUE(saveFailure.contains(QStringLiteral("Error Number: ")));
  EXPECT_EQ(HiScoresForm().scoreTable[0], (ScoreEntry{"Tester", reached}))
      << "the score stays in the table for the rest of the session";
  EXPECT_EQ(HiScoresForm().controls().lblName[0]->text(), QStringLiteral("1.Tester"));
  EXPECT_TRUE(QFileInfo(PathOf(QStringLiteral("scores.dat"))).isDir());
}

// Where permissions do hold, a read-only program folder sends the scores to the user's data
// folder, silently, and they are found there again at the next start.
TEST_F(BadInputTest, AReadOnlyProgramFolderKeepsTheScoresInTheUsersDataFolder) {
  if (!PermissionsApply()) GTEST_SKIP() << "permissions do not stop root from writing";
  QStandardPaths::setTestModeEnabled(true);
  const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir(dataFolder).removeRecursively();
  // Put back however the test ends, so that the folder can be removed and no later test writes
  // into the test data folder.
  struct Restore {
    QString program, data;
    ~Restore() {
      QFile::setPermissions(
          program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      QDir(data).removeRecursively();
      QStandardPaths::setTestModeEnabled(false);
    }
  } restore{folder.path(), dataFolder};
  const QByteArray shipped = ReadFile(QStringLiteral("scores.dat"));
  ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  StartUp();
  const int32_t reached = PlayRound();
  EXPECT_TRUE(messages.all().empty());
  EXPECT_EQ(ReadFile(QStringLiteral("scores.dat")), shipped) << "the program's own file is left";
  EXPECT_TRUE(QFile::exists(dataFolder + QStringLiteral("/scores.dat")));
  ExpectSaved("Tester", reached);
  form.reset();
  UnloadForms();
  StartUp();
  EXPECT_EQ(HiScoresForm().scoreTable[0], (ScoreEntry{"Tester", reached})) << "found again";
}

// --- Names ------------------------------------------------------------------------------------

struct NameCase {
  const char* label;
  QString typed;
  std::string stored;  // the Windows-1252 bytes in scores.dat
  QString shown;       // after the rank, in the high-score label
};

const NameCase kNameCases[] = {
    {"Bold", QStringLiteral("<b>bold</b>"), "<b>bold</b>", QStringLiteral("<b>bold</b>")},
    {"Image", QStringLiteral("<img src=x>"), "<img src=x>", QStringLiteral("<img src=x>")},
    {"OutsideCp1252", QStringLiteral("Zo\u00EB \u2603 \U00009CE5"), "Zo\xEB ? ?",
     QStringLiteral("Zo\u00EB ? ?")},
};

class EnteredName : public BadInputTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(EnteredName, IsShownAsPlainTextAndComesBackFromTheFile) {
  const NameCase& c = GetParam();
  StartUp();
  dialogs.name = c.typed;
  const int32_t reached = PlayRound();
  ExpectSaved(c.stored, reached);
  QLabel* label = HiScoresForm().controls().lblName[0];
  EXPECT_EQ(label->textFormat(), Qt::PlainText) << "a name is never read as markup";
  EXPECT_EQ(label->text(), QStringLiteral("1.") + c.shown);

  // The next start reads the same bytes, and the window, once opened, shows the same text.
  form.reset();
  UnloadForms();
  StartUp();
  EXPECT_EQ(HiScoresForm().scoreTable[0], (ScoreEntry{c.stored, reached}));
  form->mnuHiScores_Click();
  EXPECT_EQ(HiScoresForm().controls().lblName[0]->text(), QStringLiteral("1.") + c.shown);
  EXPECT_TRUE(messages.all().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, EnteredName, ::testing::ValuesIn(kNameCases),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace badinput

// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/frmHiScores.h"

#include <QEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "art/WindowArt.h"
#include "platform/QuitSignals.h"
#include "platform/toolkit.h"
#include "scores/Cp1252.h"
#include "scores/ScoresCodec.h"
#include "scores/ScoresFile.h"
#include "ui/WindowLayout.h"

namespace {

// The layout as designed, in twips (1440 to the inch).
constexpr int kClientWidth = 4308;
constexpr int kClientHeight = 5976;
constexpr int kBirdLeft = 360;
constexpr int kBirdTop = 120;
constexpr int kRowsTop = 1800;
constexpr int kRowPitch = 360;
constexpr int kRowHeight = 252;
constexpr int kNameLeft = 360;
constexpr int kNameWidth = 2292;
constexpr int kScoreLeft = 2880;
constexpr int kScoreWidth = 972;
constexpr int kCloseLeft = 1320;
constexpr int kCloseTop = 5520;
constexpr int kCloseWidth = 1692;
constexpr int kCloseHeight = 372;

const char* const kResetName = "No One";
const char* const kNoName = "Anonymous";

// The name box: the system's input box with room for every name the file can hold (the input
// field alone stops at 32,767 characters).
QString askName(QWidget* parent) {
  QInputDialog box(parent);
  box.setInputMode(QInputDialog::TextInput);
  box.setWindowTitle(QStringLiteral("New High Score!"));
  box.setLabelText(QStringLiteral("Enter Name:"));
  if (auto* field = box.findChild<QLineEdit*>()) {
    field->setMaxLength(static_cast<int>(kMaxNameBytes));
  }
  return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

// Lends a lock to the saves made while it lives.
class LockLent {
 public:
  LockLent(ScoresFileLock*& slot, ScoresFileLock& lock) : mSlot(slot), mEarlier(slot) {
    slot = &lock;
  }
  ~LockLent() { mSlot = mEarlier; }
  LockLent(const LockLent&) = delete;
  LockLent& operator=(const LockLent&) = delete;

 private:
  ScoresFileLock*& mSlot;
  ScoresFileLock* mEarlier;
};

}  // namespace

frmHiScores::frmHiScores(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmHiScores"));
  setWindowTitle(QStringLiteral("High Scores"));
  setWindowIcon(layout::GameIcon());
  // A fixed single border: a title with the close box only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
}

bool frmHiScores::loadControls() {
  if (client) return false;
  buildLayout();
  connect(mnuReset, &QAction::triggered, this, &frmHiScores::mnuReset_Click);
  connect(mnuExit, &QAction::triggered, this, &frmHiScores::mnuExit_Click);
  connect(cmdClose, &QPushButton::clicked, this, &frmHiScores::cmdClose_Click);
  Form_Load();
  return true;
}

void frmHiScores::setVisible(bool visible) {
  if (visible) loadControls();
  QDialog::setVisible(visible);
}

void frmHiScores::buildLayout() {
  const auto place = [this](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(layout::TwipsRect(this, left, top, width, height));
  };

  menuBar = new QMenuBar(this);
  mnuScores = menuBar->addMenu(QStringLiteral("&Scores"));
  mnuScores->setObjectName(QStringLiteral("mnuScores"));
  mnuReset = mnuScores->addAction(QStringLiteral("&Reset"));
  mnuReset->setObjectName(QStringLiteral("mnuReset"));
  sep = mnuScores->addSeparator();
  sep->setObjectName(QStringLiteral("sep"));
  mnuExit = mnuScores->addAction(QStringLiteral("&Exit"));
  mnuExit->setObjectName(QStringLiteral("mnuExit"));

  client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(layout::TwipsSize(this, kClientWidth, kClientHeight));

  // The picture keeps its own 242 x 100 pixels at every density, as a picture box sized to its
  // picture does, so that no part of the lettering is cut off.
  Bird1 = new QLabel(client);
  Bird1->setObjectName(QStringLiteral("Bird1"));
  const QPixmap bird = QPixmap::fromImage(art::HiScoresBird());
  Bird1->setPixmap(bird);
  Bird1->setGeometry(
      QRect(QPoint(layout::TwipsToPixelsX(this, kBirdLeft), layout::TwipsToPixelsY(this, kBirdTop)),
            bird.size()));

  const auto makeLabel = [&](const QString& name, int left, int top, int width) {
    auto* label = new QLabel(client);
    label->setObjectName(name);
    // Names come from a file and from the player: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    place(label, left, top, width, kRowHeight);
    return label;
  };
  for (std::size_t i = 0; i < kShownSlots; ++i) {
    const int top = kRowsTop + kRowPitch * static_cast<int>(i);
    const QString index = QString::number(i);
    lblName[i] = makeLabel(QStringLiteral("lblName") + index, kNameLeft, top, kNameWidth);
    lblScore[i] = makeLabel(QStringLiteral("lblScore") + index, kScoreLeft, top, kScoreWidth);
  }

  cmdClose = new QPushButton(QStringLiteral("Close"), client);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  cmdClose->setDefault(true);
  place(cmdClose, kCloseLeft, kCloseTop, kCloseWidth, kCloseHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menuBar);
  layout->addWidget(client);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmHiScores::Form_Load() {
  displayScores();
}

void frmHiScores::Form_GotFocus() {
  displayScores();
}

void frmHiScores::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Form_GotFocus();
}

bool frmHiScores::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) Form_GotFocus();
  return QDialog::event(event);
}

void frmHiScores::cmdClose_Click() {
  hide();
}

void frmHiScores::mnuExit_Click() {
  cmdClose_Click();
}

void frmHiScores::reject() {
  cmdClose_Click();
}

int32_t frmHiScores::ScoresChecksum() const {
  return ChecksumOf(scoreTable);
}

void frmHiScores::reportFileError(const ScoresFileError& error) {
  const QString text = QString::fromStdString(error.description) + QStringLiteral("\r\n") +
                       QStringLiteral("Error Number: ") + QString::number(error.number);
  // Every other copy's save would wait on a lock held while the box waits for the player.
  if (mHeldLock && mHeldLock->held()) {
    mWaitingMessages << text;
    return;
  }
  toolkit::MsgBox(text);
}

void frmHiScores::showWaitingMessages() {
  const QStringList waiting = std::exchange(mWaitingMessages, {});
  for (const QString& text : waiting) toolkit::MsgBox(text);
}

bool frmHiScores::takeWhatOthersSaved(const ScoresFileLock& lock, const std::string& path) {
  // Without locks on this file system the file is read all the same, just before the write.
  if (lock.failure()) return false;
  CompleteInterruptedSave(path);
  const std::optional<ScoreTable> saved = ChangedScoresTable(path, mKnownTable);
  if (!saved) return false;
  scoreTable = *saved;
  for (const PendingChange& change : mPending) {
    if (change.reset) {
      for (std::size_t slot = 0; slot < kShownSlots; ++slot) scoreTable[slot] = {kResetName, 0};
    } else {
      // Sorted in from the spare slot: the other copy's tenth entry goes only if it is beaten.
      scoreTable[kShownSlots] = change.entry;
      sort();
    }
  }
  return true;
}

void frmHiScores::LoadScores() {
  const ScoresFileLocation where = ScoresFilePaths();
  std::optional<ScoresFileError> readError;
  bool invalid = false;
  bool checksumZero = false;
  {
    // The read and the reset it may need are one change: no other copy saves in between, and a
    // temporary file or a journal that is there now was left by a copy that was killed while
    // saving. A message waits for the player, so it comes once the lock is released.
    ScoresFileLock lock(where.writePath);
    const LockLent lent(mHeldLock, lock);
    if (lock.held()) RemoveStaleTemporaries(where.writePath);
    if (!lock.failure()) CompleteInterruptedSave(where.writePath);
    ScoresFileContents contents;
    readError = ReadScoresFile(where.readPath, contents);
    if (!readError) {
      const ParsedScores parsed = ParseScores(contents.bytes);
      scoreTable = parsed.table;
      mKnownTable = scoreTable;
      invalid = parsed.storedChecksum != ScoresChecksum();
      checksumZero = parsed.storedChecksum == 0;
      if (invalid || checksumZero) mnuReset_Click();
    }
  }
  showWaitingMessages();
  if (readError) {
    // A file that exists but cannot be read is no empty file: resetting would save over it. The
    // game goes on with a fresh table in memory, and the file is left as it is.
    for (std::size_t slot = 0; slot < kShownSlots; ++slot) scoreTable[slot] = {kResetName, 0};
    scoreTable[kShownSlots] = {};
    displayScores();
    reportFileError(*readError);
    return;
  }
  if (invalid) {
    toolkit::MsgBox(QStringLiteral("Invalid Scores file! Scores reset."), toolkit::vbCritical);
  }
  // A damaged file that happens to sum right while its checksum reads 0 is reset once more; a
  // repair, which a failed save does not make again over another copy's table.
  if (invalid && checksumZero) {
    mnuReset_Click();
    mPending.clear();
  }
}

void frmHiScores::SaveScores() {
  const std::string path = ScoresFilePaths().writePath;
  std::optional<ScoresFileError> failure;
  {
    std::optional<ScoresFileLock> own;
    if (!mHeldLock) own.emplace(path);
    const ScoresFileLock& lock = mHeldLock ? *mHeldLock : *own;
    failure = lock.failure();
    if (!failure) {
      failure = WriteScoresFile(path, SerializeScores(scoreTable, ScoresChecksum()));
    }
  }
  // The table in memory is kept either way; what failed to be saved is saved with the next.
  if (failure) {
    reportFileError(*failure);
    return;
  }
  mKnownTable = scoreTable;
  mPending.clear();
}

void frmHiScores::sort() {
  // These exact loops fix the order among equal scores, rotations included.
  for (std::size_t i = 0; i < kScoreSlots; ++i) {
    for (std::size_t j = kScoreSlots - 1; j + 1 > i; --j) {
      if (scoreTable[j].entryScore > scoreTable[i].entryScore) {
        std::swap(scoreTable[i], scoreTable[j]);
      }
    }
  }
}

void frmHiScores::NewHighScore(int32_t NewScore) {
  if (!(NewScore > scoreTable[kShownSlots - 1].entryScore)) return;
  const QString typed = askName(parentWidget());
  // A box that was open when the program was asked to end saves nothing.
  if (QuitSignals::EndRequested()) return;
  // Cancel and closing the box give an empty text as well.
  std::string name = typed.isEmpty() ? std::string(kNoName) : EncodeCp1252(typed);
  if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
  mPending.push_back({false, {std::move(name), NewScore}});
  {
    const std::string path = ScoresFilePaths().writePath;
    ScoresFileLock lock(path);
    const LockLent lent(mHeldLock, lock);
    if (!takeWhatOthersSaved(lock, path)) {
      scoreTable[kShownSlots - 1] = mPending.back().entry;
      sort();
    }
    SaveScores();
  }
  showWaitingMessages();
}

void frmHiScores::displayScores() {
  // The first need of the labels creates them, and Form_Load fills them.
  if (loadControls()) return;
  for (std::size_t i = 0; i < kShownSlots; ++i) {
    lblName[i]->setText(QString::number(i + 1) + QLatin1Char('.') +
                        DecodeCp1252(scoreTable[i].entryName));
    lblScore[i]->setText(QString::number(scoreTable[i].entryScore));
  }
}

void frmHiScores::mnuReset_Click() {
  const auto resetEachSlot = [this] {
    for (std::size_t slot = 0; slot < kShownSlots; ++slot) {
      scoreTable[slot] = {kResetName, 0};
      SaveScores();
      displayScores();
    }
  };
  // The reset of a damaged file at start-up repairs it and is no change of the player's: it is
  // not made again over a table that another copy saved.
  if (mHeldLock) {
    resetEachSlot();
    return;
  }
  // The ten saves are one change, made under one lock, over what another copy may have saved.
  mPending.push_back({true, {}});
  {
    const std::string path = ScoresFilePaths().writePath;
    ScoresFileLock lock(path);
    const LockLent lent(mHeldLock, lock);
    takeWhatOthersSaved(lock, path);
    resetEachSlot();
  }
  showWaitingMessages();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QFontDatabase>
#include <cstdio>
#include <exception>
#include <future>
#include <optional>

#include "game/frmBirds_Main.h"
#include "platform/AppTitle.h"
#include "platform/QuitSignals.h"
#include "platform/WindowSystem.h"
#include "platform/toolkit.h"
#include "sound/DSound.h"
#include "ui/Forms.h"
#include "ui/WindowLayout.h"
#include "ui/frmInfo.h"

namespace {

// The game's version as its build sets it: "The Quelpy Bird Game 1.1.0".
QString VersionText() {
  return toolkit::AppTitle() + QLatin1Char(' ') + frmInfo::VersionNumbers();
}

// The game's options. The command line is read twice: before the application object exists, for
// --help and --version, which must work with no display at all; and again once Qt has taken its
// own options (-platform, -display and the like), for everything else. Words with one dash are
// whole names, so that none of Qt's options reads as a string of one-letter ones (-stylesheet
// holding an h).
class CommandLine {
 public:
  CommandLine()
      : mHelp({QStringLiteral("h"), QStringLiteral("help")},
              QStringLiteral("Show this help and exit.")),
        mVersion(QStringLiteral("version"), QStringLiteral("Show the game's version and exit.")),
        mSeed(QStringLiteral("seed"),
              QStringLiteral("Seed the random draws with N instead of the clock."),
              QStringLiteral("N")) {
    mParser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    mParser.setApplicationDescription(toolkit::AppTitle());
    mParser.addOption(mHelp);
    mParser.addOption(mVersion);
    mParser.addOption(mSeed);
  }

  // Before the application object: answers --help or --version on stdout and gives the exit
  // status; gives nothing when the game is to start. Errors wait for the second reading, since an
  // option unknown here may be one of Qt's.
  std::optional<int> Answer(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; i++) arguments << QString::fromLocal8Bit(argv[i]);
    mParser.parse(arguments);
    if (mParser.isSet(mHelp)) {
      const QString program = QFileInfo(arguments.value(0)).fileName();
      std::fputs(
          qPrintable(mParser.helpText().replace(QStringLiteral("<executable_name>"), program)),
          stdout);
      return 0;
    }
    if (mParser.isSet(mVersion)) {
      std::printf("%s\n", qPrintable(VersionText()));
      return 0;
    }
    return std::nullopt;
  }

  // After the application object, with Qt's own options taken out: the seed, or false with a
  // message on stderr for a bad command line.
  bool ReadSeed(const QStringList& arguments, std::optional<uint32_t>* seed) {
    if (!mParser.parse(arguments)) {
      std::fprintf(stderr, "%s\n", qPrintable(mParser.errorText()));
      return false;
    }
    if (!mParser.isSet(mSeed)) return true;
    bool ok = false;
    const uint value = mParser.value(mSeed).toUInt(&ok);
    if (!ok) {
      std::fprintf(stderr, "--seed wants a whole number from 0 to 4294967295, not \"%s\"\n",
                   qPrintable(mParser.value(mSeed)));
      return false;
    }
    *seed = value;
    return true;
  }

 private:
  QCommandLineParser mParser;
  QCommandLineOption mHelp;
  QCommandLineOption mVersion;
  QCommandLineOption mSeed;
};

int RunGame(QApplication& app, std::optional<uint32_t> seed) {
  // Two slow first steps go on beside the building of the window: drawing the window icon, and
  // reading the font settings and the list of fonts (Qt's font database is safe to fill from any
  // thread), so that the layout's first caption only has to open its font.
  layout::DrawGameIconAside();
  const auto fontList =
      std::async(std::launch::async, [] { return QFontDatabase::families().size(); });
  frmBirds_Main window;
  if (!window.LoadWindow()) return 1;
  // Mapped as soon as its size is known (Qt maps it at once, with a round trip to the X server);
  // the game is set up while the window manager and the X server take it in. The window paints
  // itself once the event loop runs, with everything the game has set.
  window.show();
  // Qt has read what it was asked for once it made the first window.
  windowsystem::RestoreEnvironment();
  window.LoadGame(seed);
  // The sounds that failed to load are named once, now that start-up has finished.
  ReportFailedSounds();
  // Only now that every object of start-up exists may a tick run.
  window.tmrGame.start();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine commandLine;
  if (const auto status = commandLine.Answer(argc, argv)) return *status;
  // On a Wayland desktop with XWayland, a player who chose no platform gets X11, where the
  // desktop draws the windows' borders as they are designed; on native Wayland, Qt's own title
  // bars are left off (WindowSystem.h).
  windowsystem::ChoosePlatform(argc, argv);
  QApplication app(argc, argv);
  windowsystem::KeepWindowsAtTheirSize();
  // The name is the window's class and names the data folder; the desktop file name ties the
  // running window to its desktop entry and its icon.
  QApplication::setApplicationName(QStringLiteral("quelpy-bird-game"));
  QGuiApplication::setDesktopFileName(QStringLiteral(QUELPY_APP_ID));
  const QuitSignals quitSignals;  // SIGINT, SIGTERM and SIGHUP leave through the event loop
  std::optional<uint32_t> seed;
  if (!commandLine.ReadSeed(QApplication::arguments(), &seed)) return 2;
  int result = 1;
  try {
    result = RunGame(app, seed);
  } catch (const std::exception& error) {
    // Never a silent end: the score table is saved at every change, so nothing more is lost.
    toolkit::MsgBox(QStringLiteral("The game has to end because of an error:\n%1")
                        .arg(QString::fromLocal8Bit(error.what())),
                    toolkit::vbCritical);
  }
  UnloadForms();
  return result;
}

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <exception>
#include <optional>

#include "platform/QuitSignals.h"
#include "platform/toolkit.h"
#include "sound/DSound.h"
#include "ui/Forms.h"
#include "ui/frmBirds_Main.h"

namespace {

// --seed N makes the game's random draws repeatable (for trying things out); without it the seed
// is the time of day. Returns false, with a message on stderr, for a bad command line.
bool ParseSeed(const QApplication& app, std::optional<uint32_t>* seed) {
  QCommandLineParser parser;
  parser.setApplicationDescription(toolkit::AppTitle());
  parser.addHelpOption();
  const QCommandLineOption seedOption(
      QStringLiteral("seed"), QStringLiteral("Seed the random draws with N instead of the clock."),
      QStringLiteral("N"));
  parser.addOption(seedOption);
  if (!parser.parse(app.arguments())) {
    std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
    return false;
  }
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
  if (parser.isSet(seedOption)) {
    bool ok = false;
    const uint value = parser.value(seedOption).toUInt(&ok);
    if (!ok) {
      std::fprintf(stderr, "--seed wants a whole number from 0 to 4294967295, not \"%s\"\n",
                   qPrintable(parser.value(seedOption)));
      return false;
    }
    *seed = value;
  }
  return true;
}

int RunGame(QApplication& app, std::optional<uint32_t> seed) {
  frmBirds_Main window;
  if (!window.Form_Load(seed)) return 1;
  window.show();
  // The sounds that failed to load are named once, now that start-up has finished.
  ReportFailedSounds();
  // Only now that every object of start-up exists may a tick run.
  window.tmrGame.start();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quelpy-bird-game"));
  const QuitSignals quitSignals;  // SIGINT, SIGTERM and SIGHUP leave through the event loop
  std::optional<uint32_t> seed;
  if (!ParseSeed(app, &seed)) return 2;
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

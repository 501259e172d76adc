// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, run as a player runs it: --help and --version answer with no
// display at all, and a bad command line is refused with a message.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "BuildSettings.h"

namespace {

struct Invocation {
  const char* name;
  QStringList arguments;
  // "xcb" with no display: the program aborts as soon as it makes its application object, so
  // an answer at all shows that it answered before that.
  const char* platform;
  int exitCode;
  // Lines that the output (stdout for a status of 0, stderr otherwise) must begin, after their
  // indent; with whole, the output is exactly these lines.
  std::vector<QString> lines;
  bool whole = false;
};

QString Version() {
  return QStringLiteral("The Quelpy Bird Game %1.%2.%3")
      .arg(QUELPY_VERSION_MAJOR)
      .arg(QUELPY_VERSION_MINOR)
      .arg(QUELPY_VERSION_REVISION);
}

class CommandLine : public ::testing::TestWithParam<Invocation> {};

TEST_P(CommandLine, AnswersAsAPlayerExpects) {
  const Invocation& run = GetParam();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(run.platform));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(QUELPY_GAME_EXE), run.arguments);
  ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end by itself";
  const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
  const QString err = QString::fromLocal8Bit(program.readAllStandardError());
  ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(program.exitCode(), run.exitCode) << err.toStdString();
  const QString& answer = run.exitCode == 0 ? out : err;
  if (run.whole) {
    EXPECT_EQ(answer, QStringList(run.lines.begin(), run.lines.end()).join('\n') + '\n');
  }
  const QStringList lines = answer.split(QLatin1Char('\n'));
  for (const QString& wanted : run.lines) {
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const QString& line) { return line.trimmed().startsWith(wanted); }))
        << "missing \"" << wanted.toStdString() << "\" in:\n"
        << answer.toStdString();
  }
  if (run.exitCode == 0) {
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
  }
}

const std::vector<QString> kHelp = {QStringLiteral("Usage: quelpy-bird-game [options]"),
                                    QStringLiteral("-h, --help"), QStringLiteral("--version"),
                                    QStringLiteral("--seed <N>")};

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        Invocation{"version", {QStringLiteral("--version")}, "xcb", 0, {Version()}, true},
        Invocation{"help", {QStringLiteral("--help")}, "xcb", 0, kHelp},
        Invocation{"shortHelp", {QStringLiteral("-h")}, "xcb", 0, kHelp},
        Invocation{"versionAfterASeed",
                   {QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--version")},
                   "xcb",
                   0,
                   {Version()},
                   true},
        Invocation{
            "versionAfterAToolkitOption",
            {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--version")},
            "xcb",
            0,
            {Version()},
            true},
        // Refusals come once the toolkit has taken its own options, so they need a platform.
        Invocation{"unknownOption",
                   {QStringLiteral("--bogus")},
                   "offscreen",
                   2,
                   {QStringLiteral("Unknown option 'bogus'.")}},
        Invocation{
            "seedThatIsNoNumber",
            {QStringLiteral("--seed"), QStringLiteral("many")},
            "offscreen",
            2,
            {QStringLiteral("--seed wants a whole number from 0 to 4294967295, not \"many\"")}},
        Invocation{"seedWithoutItsValue",
                   {QStringLiteral("--seed")},
                   "offscreen",
                   2,
                   {QStringLiteral("Missing value after '--seed'.")}},
        // A toolkit option with an h in it is the toolkit's, not a request for help.
        Invocation{"toolkitOptionIsNoHelp",
                   {QStringLiteral("-stylesheet"), QStringLiteral("/nonexistent.qss"),
                    QStringLiteral("--bogus")},
                   "offscreen",
                   2,
                   {QStringLiteral("Unknown option 'bogus'.")}}),
    [](const ::testing::TestParamInfo<Invocation>& param) {
      return std::string(param.param.name);
    });

}  // namespace

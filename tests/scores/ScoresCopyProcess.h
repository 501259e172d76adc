// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A copy of the game's score keeping in a process of its own (see copy/ScoresCopy.cpp), which a
// test follows line by line; it may run as another user, with another umask or environment.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scores/ScoresFile.h"

class ScoresCopyProcess {
 public:
  static constexpr int kWaitMs = 20000;

  struct Options {
    std::optional<uid_t> user;  // run as this user (and group of the same number): root only
    std::optional<mode_t> umask;
    QStringList environment;  // NAME=VALUE added to this process's own
  };

  ScoresCopyProcess(const std::string& folder, const QStringList& steps, const Options& options)
      : mOptions(options) {
    mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (options.user) {
      // Nothing of the tester's: the home is the copy's folder, the runtime folder the test's.
      environment.insert(QStringLiteral("HOME"), QString::fromStdString(folder));
      environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
      environment.remove(QStringLiteral("XDG_DATA_HOME"));
    }
    for (const QString& setting : options.environment) {
      environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    }
    mProcess.setProcessEnvironment(environment);
    mProcess.setChildProcessModifier([this] {
      if (mOptions.user) {
        const auto id = static_cast<gid_t>(*mOptions.user);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 ||
            ::setresuid(*mOptions.user, *mOptions.user, *mOptions.user) != 0) {
          ::_exit(126);
        }
      }
      if (mOptions.umask) ::umask(*mOptions.umask);
    });
    mProcess.start(QStringLiteral(QUELPY_SCORES_COPY),
                   QStringList{QString::fromStdString(folder)} + steps);
  }
  ScoresCopyProcess(const std::string& folder, const QStringList& steps)
      : ScoresCopyProcess(folder, steps, Options{}) {}
  ~ScoresCopyProcess() {
    if (mProcess.state() != QProcess::NotRunning) {
      mProcess.kill();
      mProcess.waitForFinished(kWaitMs);
    }
  }
  ScoresCopyProcess(const ScoresCopyProcess&) = delete;
  ScoresCopyProcess& operator=(const ScoresCopyProcess&) = delete;

  // Reads lines until one equals line (or starts with it, with prefix set); false at the end.
  bool waitFor(const std::string& line, bool prefix = false, int waitMs = kWaitMs) {
    for (;;) {
      while (mProcess.canReadLine()) {
        mLast = mProcess.readLine().trimmed().toStdString();
        mLines.push_back(mLast);
        if (prefix ? mLast.rfind(line, 0) == 0 : mLast == line) return true;
      }
      if (!mProcess.waitForReadyRead(waitMs)) return false;
    }
  }
  // The line that the last waitFor stopped at.
  const std::string& last() const { return mLast; }
  void go() { mProcess.write("\n"); }
  void signal(int number) { ::kill(static_cast<pid_t>(mProcess.processId()), number); }
  // Waits for the end; the exit code, or -1 when the process did not exit by itself.
  int finish() {
    mProcess.closeWriteChannel();
    if (!mProcess.waitForFinished(kWaitMs)) return -1;
    while (mProcess.canReadLine()) mLines.push_back(mProcess.readLine().trimmed().toStdString());
    return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
  }
  const std::vector<std::string>& lines() const { return mLines; }
  // The lines that tell of a message box.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const std::string& line : mLines) {
      if (line.rfind("message ", 0) == 0) out.push_back(line.substr(8));
    }
    return out;
  }

 private:
  Options mOptions;
  QProcess mProcess;
  std::string mLast;
  std::vector<std::string> mLines;
};

// A forked child that saves two files' bytes to path by turns, as fast as it can, killed after
// the given time of saving: what a player's kill in the middle of a save leaves. A child whose
// save failed ends otherwise, which the test reports.
inline void KillWhileSaving(const std::string& path, const std::string& first,
                            const std::string& second, std::chrono::microseconds after) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
    for (int i = 0;; ++i) {
      if (WriteScoresFile(path, i % 2 ? first : second)) ::_exit(3);
    }
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  std::this_thread::sleep_for(after);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child's save failed";
}

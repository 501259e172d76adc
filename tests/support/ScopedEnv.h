// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sets an environment variable, or unsets it, for the life of the object, then puts back what was
// there before (the old value, or no variable).

#include <QByteArray>
#include <QtGlobal>
#include <optional>

class ScopedEnv {
 public:
  // std::nullopt unsets the variable.
  ScopedEnv(const char* name, std::optional<QByteArray> value)
      : mName(name),
        mOld(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
    value ? qputenv(name, *value) : qunsetenv(name);
  }
  ~ScopedEnv() { mOld ? qputenv(mName, *mOld) : qunsetenv(mName); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* mName;
  std::optional<QByteArray> mOld;
};

// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded with LD_PRELOAD into a copy of the game by the score tests: every flock fails as it does
// on a file system without locks, with ENOLCK, or with EOPNOTSUPP when FLOCK_FAILS_WITH says so.

#include <sys/file.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int flock(int, int) {
  const char* with = std::getenv("FLOCK_FAILS_WITH");
  errno = (with && std::strcmp(with, "EOPNOTSUPP") == 0) ? EOPNOTSUPP : ENOLCK;
  return -1;
}

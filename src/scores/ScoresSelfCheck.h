// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The score file reader's self-check over arbitrary bytes: the entry of the fuzz target, also run
// by the tests over a fixed set of damaged files.

#include <string>
#include <string_view>

// Reads the bytes as scores.dat and checks what holds for any input: the reader stays within the
// bytes and allocates no more than they hold, a file read whole is written back byte for byte,
// whatever was read survives a save over the same file (old trailing bytes included), and every
// name decodes and encodes back to the same bytes. Returns "" or what failed.
std::string CheckScoresBytes(std::string_view bytes);

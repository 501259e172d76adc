// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every picture and sound file of the game, written into a program folder at the names the game
// loads them by (Graphics/..., Sounds/..., exact case), and the contact sheet of all pictures.

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace art {

// One file that could not be written, and why.
struct WriteFailure {
  std::string path;
  std::string reason;
};

// The files' paths relative to the program folder, with "/" between folder and name.
std::vector<std::string> GameFileNames();

// The bytes of one of the files named by GameFileNames; empty for any other name.
std::vector<uint8_t> GameFileBytes(const std::string& relativePath);

// Writes every file under folder (creating Graphics/ and Sounds/), trying each file even after a
// failure; returns every failure, so an empty list means all were written.
std::vector<WriteFailure> WriteGameFiles(const std::string& folder);

// One picture of every picture of the game side by side: each sprite with its mask and drawn over
// the background, the title, the pointer, and the pictures the windows hold.
QImage ContactSheet();

// Writes bytes to a file; on failure returns false and says why in reason.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* reason);

}  // namespace art

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's icon for the game: the Quelpy bird in colour, for the launcher and the menus.

#include <QImage>

namespace art {

// The bird in flight facing right, in colour, centred on a transparent square of size x size.
QImage AppIcon(int size);

}  // namespace art

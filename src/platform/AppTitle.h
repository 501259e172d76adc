// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's title. Needs Qt Core only.

#include <QString>

namespace toolkit {

// "The Quelpy Bird Game": the caption of every message box.
QString AppTitle();

}  // namespace toolkit

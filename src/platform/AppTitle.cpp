// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AppTitle.h"

namespace toolkit {

QString AppTitle() {
  return QStringLiteral("The Quelpy Bird Game");
}

}  // namespace toolkit

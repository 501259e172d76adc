// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drives a modal window from a timer: the action runs once the next modal widget is active.

#include <QWidget>
#include <functional>

// Runs action(widget) on the active modal widget as soon as one is up (polling every few ms, for
// at most timeoutMs). Call it before the code that opens the window.
void WhenModal(std::function<void(QWidget*)> action, int timeoutMs = 5000);

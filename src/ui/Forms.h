// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's secondary windows: each is created on first use and afterwards only hidden and shown
// again, for the life of the program.

#include <cstdint>

class frmBirds_MainLayout;
class frmHiScores;
class frmGameOver;
class frmExit;
class frmInfo;

// The main window, set by its constructor.
frmBirds_MainLayout* MainForm();
void SetMainForm(frmBirds_MainLayout* form);

frmHiScores& HiScoresForm();
frmGameOver& GameOverForm();
frmExit& ExitForm();
frmInfo& InfoForm();

// Offers a finished game's score to the high-score table (which asks the name of a score that
// enters it), then shows the table as a modal window.
void OfferScore(int32_t finalScore);

// Destroys the secondary windows made so far (at the end of the program, and between tests).
void UnloadForms();

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's one random generator. Every random draw of the game comes from Rnd().

#include <cstdint>
#include <vector>

// A uniform draw in [0, 1).
double Rnd();
// Seeds the generator; the same seed gives the same sequence of draws.
void Randomize(uint32_t seed);
// The seconds since midnight: the seed that start-up uses when no --seed was given.
uint32_t SecondsSinceMidnight();

// Tests script the next draws: Rnd() returns these values in order before it draws again from the
// generator.
void ScriptRnd(const std::vector<double>& nextDraws);
void ClearScriptedRnd();
// How many draws have been taken since the last call (scripted and generated alike).
int TakeRndCount();

// What the current terminal's terminfo entry says: its key strings, whether it takes the
// cursor-style sequence, and the strings that undo the modes a full-screen program switches on.
#pragma once

#include <string>
#include <vector>

#include "platform/input/key_decoder.h"

// Whether the terminal can move its cursor to any cell, which a full-screen form needs.
bool CanAddressCursor();

// Every key capability the entry has, standard and extended (kLFT5, kHOM3, ...).
std::vector<TerminfoKey> TerminfoKeyStrings();

// The cursor-style sequence for `style` (0 default, 2 block, 4 underline), or empty when the
// terminal does not know it.
std::string CursorStyleSequence(int style);

// Attributes off, cursor visible in its default shape, keypad off, alternate screen left:
// what a crash writes before it dies. Padding is left out, so that it can be written raw.
std::string LeavingSequence();

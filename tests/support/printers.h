// SPDX-License-Identifier: MIT
// How the tests print the program's values: keys by name and screens as text, instead of
// gtest's dumps of their bytes; and screen comparisons that name only the rows that differ.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/pc_keys.h"
#include "console/screen.h"
#include "input/key_decoder.h"

// "Extended(F10)", "Extended(Ctrl+Left)", "Ordinary(Ctrl+S)", "Ordinary('a')", "Ordinary(0xB0)".
std::string KeyName(const PcKey& key);

void PrintTo(const PcKey& key, std::ostream* out);
void PrintTo(const DecodeResult& result, std::ostream* out);
void PrintTo(const Cell& cell, std::ostream* out);
// The rows that hold text, as text, and the cursor.
void PrintTo(const Screen& screen, std::ostream* out);

// The rows whose cells differ, each with its text or its colours as got and as wanted; empty
// when every cell is the same. The cursor is not compared.
std::string ScreenDiff(const Screen& actual, const Screen& expected);

// Cells and cursor alike; a failure names the rows and the cursor that differ.
testing::AssertionResult SameScreen(const Screen& actual, const Screen& expected);

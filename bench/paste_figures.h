// SPDX-License-Identifier: MIT
// Long pastes (text lines, bare line ends, every byte value) into vorn, beside their floors
// (the same bytes through the same pty into `cat`, and into a reader that drops them) and
// beside an older binary.
#pragma once

#include "bench_options.h"

// Each kind of paste through the floors and then each binary, round after round, each run a
// fresh one; the medians side by side, with each binary's time over the floor's of its round.
// Prints them and gives the exit status.
int ComparePastes(const Settings& settings);

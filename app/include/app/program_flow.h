// SPDX-License-Identifier: MIT
// Start-up, the form loop, the two ways out and the closing banner.
#pragma once

// Runs the questionnaire from start-up to the closing banner; does not return.
[[noreturn]] void RunVorn();

[[noreturn]] void ShowClosingBanner();

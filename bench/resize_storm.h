// SPDX-License-Identifier: MIT
// The resize storm: how long a form takes to echo a key after the terminal's size has changed
// forty times in two seconds.
#pragma once

#include "form_run.h"

RunNotes MeasureStorm(const Profile& profile, const Settings& settings, Figures& figures);

// SPDX-License-Identifier: MIT
// The form left waiting: what its clock costs in CPU and bytes (and in a slow line's share),
// its memory as tools show it, and what 10,000 keys add to it.
#pragma once

#include "form_run.h"

// The run that waits: idle, its memory, and the long session.
RunNotes MeasureWaiting(const Profile& profile, const Settings& settings, Figures& figures);

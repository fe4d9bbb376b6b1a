// SPDX-License-Identifier: MIT
#include "kit/kit_state.h"

KitState Kit;

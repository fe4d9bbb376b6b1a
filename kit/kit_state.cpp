#include "kit/kit_state.h"

KitState Kit;

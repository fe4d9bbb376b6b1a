// SPDX-License-Identifier: MIT
#include "app/form_state.h"

FormState Form;

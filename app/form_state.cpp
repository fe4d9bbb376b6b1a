#include "app/form_state.h"

FormState Form;

// SPDX-License-Identifier: MIT
// The form's screen: the static frame drawn once, and every label and value drawn each pass.
#pragma once

void DrawFormFrame();
void DrawFormFields();

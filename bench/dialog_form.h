// SPDX-License-Identifier: MIT
// Another form program beside vorn: dialog's form of the same sixteen answers, or any command,
// driven by sessions of as many keys as vorn's.
#pragma once

#include <string>
#include <vector>

#include "form_sessions.h"

// The arguments that make dialog show vorn's record as a form of one field per line.
std::vector<std::string> DialogForm();

// `command` is "dialog" for DialogForm(), or a shell command that shows a form of its own.
Profile OtherProfile(const std::string& command);

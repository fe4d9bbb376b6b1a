// SPDX-License-Identifier: MIT
// The program's own messages in the user's language, through GNU gettext.
#pragma once

#include <string>

// Opens the program's catalogue, wherever the program was installed or built, in the language
// and the character set of the locale already chosen.
void OpenMessageCatalog();

// While it lives, messages come in code page 866, as the screen's cells hold them.
class ScreenCharset {
 public:
  ScreenCharset();
  ~ScreenCharset();
  ScreenCharset(const ScreenCharset&) = delete;
  ScreenCharset& operator=(const ScreenCharset&) = delete;
};

// printf for a translated format: the numbers and names the messages carry.
std::string Formatted(const char* format, const std::string& first, const std::string& second);

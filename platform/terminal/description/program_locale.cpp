// SPDX-License-Identifier: MIT
#include "terminal/description/program_locale.h"

#include <clocale>
#include <cstring>

void ChooseProgramLocale() {
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  // Asks without changing anything: where the environment names a locale the system lacks, the
  // call above failed and left the startup "C", so that case gets C.UTF-8 too.
  const char* character_type = std::setlocale(LC_CTYPE, nullptr);
  if (character_type == nullptr || std::strcmp(character_type, "C") == 0 ||
      std::strcmp(character_type, "POSIX") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

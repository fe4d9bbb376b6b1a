// SPDX-License-Identifier: MIT
#include "terminal/description/locale_charset.h"

#include <climits>
#include <cstdlib>
#include <cwchar>

std::optional<SingleByteCharset> LocaleSingleByteCharset() {
  if (MB_CUR_MAX != 1) return std::nullopt;
  SingleByteCharset charset{};
  for (int byte = 0; byte <= UCHAR_MAX; ++byte) {
    const char text = static_cast<char>(byte);
    wchar_t character = 0;
    std::mbstate_t state{};
    // glibc's wide characters are Unicode code points in every locale.
    if (std::mbrtowc(&character, &text, 1, &state) == 1) {
      charset[static_cast<std::size_t>(byte)] = static_cast<char32_t>(character);
    }
  }
  return charset;
}

// SPDX-License-Identifier: MIT
// The locale's character set as the key decoder reads typed text in it.
#pragma once

#include <optional>

#include "input/key_decoder.h"

// The code point of every byte when the current locale (LC_CTYPE) has one byte per character,
// such as KOI8-R or CP1251; none for a multibyte locale, whose text is read as UTF-8.
std::optional<SingleByteCharset> LocaleSingleByteCharset();

// SPDX-License-Identifier: MIT
// The locale the program runs in, chosen once at start.
#pragma once

// Takes the character type and the messages' language from the environment; the plain C locale,
// which has no characters beyond ASCII and so could not show the code page, is read as
// C.UTF-8. Called before anything reads the locale: the message catalogue's character set, the
// terminal's glyphs and its typed text all follow it.
void ChooseProgramLocale();

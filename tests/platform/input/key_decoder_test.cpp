// SPDX-License-Identifier: MIT
#include "input/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/bytes.h"
#include "support/printers.h"

namespace {

// ---- Recorded terminfo (infocmp -x on Debian 12), the key capabilities only.

const std::vector<TerminfoKey> kXterm256Color = {
    {"kbs", "\x7f"},        {"kcbt", "\x1b[Z"},     {"kcub1", "\x1bOD"},    {"kcud1", "\x1bOB"},
    {"kcuf1", "\x1bOC"},    {"kcuu1", "\x1bOA"},    {"kdch1", "\x1b[3~"},   {"kend", "\x1bOF"},
    {"kent", "\x1bOM"},     {"khome", "\x1bOH"},    {"kich1", "\x1b[2~"},   {"knp", "\x1b[6~"},
    {"kpp", "\x1b[5~"},     {"kmous", "\x1b[<"},    {"ka1", "\x1bOw"},      {"kb2", "\x1bOu"},
    {"kri", "\x1b[1;2A"},   {"kind", "\x1b[1;2B"},  {"kf1", "\x1bOP"},      {"kf2", "\x1bOQ"},
    {"kf3", "\x1bOR"},      {"kf4", "\x1bOS"},      {"kf5", "\x1b[15~"},    {"kf6", "\x1b[17~"},
    {"kf7", "\x1b[18~"},    {"kf8", "\x1b[19~"},    {"kf9", "\x1b[20~"},    {"kf10", "\x1b[21~"},
    {"kf11", "\x1b[23~"},   {"kf12", "\x1b[24~"},   {"kf13", "\x1b[1;2P"},  {"kf17", "\x1b[15;2~"},
    {"kf22", "\x1b[21;2~"}, {"kf23", "\x1b[23;2~"}, {"kf25", "\x1b[1;5P"},  {"kf34", "\x1b[21;5~"},
    {"kf36", "\x1b[24;5~"}, {"kf37", "\x1b[1;6P"},  {"kf49", "\x1b[1;3P"},  {"kf58", "\x1b[21;3~"},
    {"kf60", "\x1b[24;3~"}, {"kf61", "\x1b[1;4P"},  {"kDC", "\x1b[3;2~"},   {"kEND", "\x1b[1;2F"},
    {"kHOM", "\x1b[1;2H"},  {"kLFT", "\x1b[1;2D"},  {"kRIT", "\x1b[1;2C"},  {"kUP", "\x1b[1;2A"},
    {"kDN", "\x1b[1;2B"},   {"kLFT3", "\x1b[1;3D"}, {"kLFT5", "\x1b[1;5D"}, {"kRIT5", "\x1b[1;5C"},
    {"kHOM5", "\x1b[1;5H"}, {"kEND5", "\x1b[1;5F"}, {"kPRV5", "\x1b[5;5~"}, {"kNXT5", "\x1b[6;5~"},
    {"kUP5", "\x1b[1;5A"},  {"kDN5", "\x1b[1;5B"},  {"kDC5", "\x1b[3;5~"},  {"kIC5", "\x1b[2;5~"},
    {"kUP3", "\x1b[1;3A"},  {"kDC7", "\x1b[3;7~"},  {"kpADD", "\x1bOk"},
};

// TERM=screen, as tmux sets it by default: no modified keys at all.
const std::vector<TerminfoKey> kScreen = {
    {"kbs", "\x7f"},      {"kcbt", "\x1b[Z"},   {"kcub1", "\x1bOD"},  {"kcud1", "\x1bOB"},
    {"kcuf1", "\x1bOC"},  {"kcuu1", "\x1bOA"},  {"kdch1", "\x1b[3~"}, {"kend", "\x1b[4~"},
    {"kf1", "\x1bOP"},    {"kf2", "\x1bOQ"},    {"kf3", "\x1bOR"},    {"kf4", "\x1bOS"},
    {"kf5", "\x1b[15~"},  {"kf6", "\x1b[17~"},  {"kf7", "\x1b[18~"},  {"kf8", "\x1b[19~"},
    {"kf9", "\x1b[20~"},  {"kf10", "\x1b[21~"}, {"kf11", "\x1b[23~"}, {"kf12", "\x1b[24~"},
    {"khome", "\x1b[1~"}, {"kich1", "\x1b[2~"}, {"kmous", "\x1b[M"},  {"knp", "\x1b[6~"},
    {"kpp", "\x1b[5~"},
};

// F1 to F5 are Esc [ [ and a letter here, and Shift+Tab is Esc Tab, which reads as Alt+Tab when no
// kcbt entry claims it. The kb2 string, Esc [ G, has to come out as no key at all.
const std::vector<TerminfoKey> kLinux = {
    {"kb2", "\x1b[G"},    {"kbs", "\x7f"},      {"kcbt", "\x1b\t"},   {"kcub1", "\x1b[D"},
    {"kcud1", "\x1b[B"},  {"kcuf1", "\x1b[C"},  {"kcuu1", "\x1b[A"},  {"kdch1", "\x1b[3~"},
    {"kend", "\x1b[4~"},  {"kf1", "\x1b[[A"},   {"kf2", "\x1b[[B"},   {"kf3", "\x1b[[C"},
    {"kf4", "\x1b[[D"},   {"kf5", "\x1b[[E"},   {"kf6", "\x1b[17~"},  {"kf7", "\x1b[18~"},
    {"kf8", "\x1b[19~"},  {"kf9", "\x1b[20~"},  {"kf10", "\x1b[21~"}, {"kf11", "\x1b[23~"},
    {"kf12", "\x1b[24~"}, {"kf13", "\x1b[25~"}, {"kf14", "\x1b[26~"}, {"kf15", "\x1b[28~"},
    {"kf20", "\x1b[34~"}, {"khome", "\x1b[1~"}, {"kich1", "\x1b[2~"}, {"kmous", "\x1b[M"},
    {"knp", "\x1b[6~"},   {"kpp", "\x1b[5~"},   {"kspd", "\x1a"},     {"kcbt2", "\x1b[Z"},
};

// Modified keys differ in their last character, not in a number as with xterm: Esc [ 7 $ is
// Shift+Home, Esc [ 11 ^ is Ctrl+F1 and Esc [ 23 @ is Ctrl+Shift+F11. kDN6 and kUP6 take Esc O B
// and Esc O A, which xterm sends for the plain arrows, so the same bytes mean different keys in
// the two maps.
const std::vector<TerminfoKey> kRxvt = {
    {"kDC", "\x1b[3$"},   {"kEND", "\x1b[8$"},  {"kHOM", "\x1b[7$"},  {"kLFT", "\x1b[d"},
    {"kNXT", "\x1b[6$"},  {"kPRV", "\x1b[5$"},  {"kRIT", "\x1b[c"},   {"kbs", "\x7f"},
    {"kcbt", "\x1b[Z"},   {"kcub1", "\x1b[D"},  {"kcud1", "\x1b[B"},  {"kcuf1", "\x1b[C"},
    {"kcuu1", "\x1b[A"},  {"kdch1", "\x1b[3~"}, {"kend", "\x1b[8~"},  {"kent", "\x1bOM"},
    {"kf1", "\x1b[11~"},  {"kf2", "\x1b[12~"},  {"kf3", "\x1b[13~"},  {"kf4", "\x1b[14~"},
    {"kf5", "\x1b[15~"},  {"kf6", "\x1b[17~"},  {"kf7", "\x1b[18~"},  {"kf8", "\x1b[19~"},
    {"kf9", "\x1b[20~"},  {"kf10", "\x1b[21~"}, {"kf11", "\x1b[23~"}, {"kf12", "\x1b[24~"},
    {"kf13", "\x1b[25~"}, {"kf20", "\x1b[34~"}, {"kf21", "\x1b[23$"}, {"kf23", "\x1b[11^"},
    {"kf32", "\x1b[21^"}, {"kf43", "\x1b[23@"}, {"kfnd", "\x1b[1~"},  {"khome", "\x1b[7~"},
    {"kich1", "\x1b[2~"}, {"knp", "\x1b[6~"},   {"kpp", "\x1b[5~"},   {"kslt", "\x1b[4~"},
    {"kDN", "\x1b[b"},    {"kDN5", "\x1bOb"},   {"kLFT5", "\x1bOd"},  {"kRIT5", "\x1bOc"},
    {"kUP", "\x1b[a"},    {"kUP5", "\x1bOa"},   {"kDN6", "\x1bOB"},   {"kUP6", "\x1bOA"},
};

// FreeBSD's syscons: function keys that the standard forms read as other keys or not at all.
const std::vector<TerminfoKey> kCons25 = {
    {"kbs", "\b"},       {"kdch1", "\x7f"},   {"kcbt", "\x1b[Z"}, {"kcub1", "\x1b[D"},
    {"kcuu1", "\x1b[A"}, {"khome", "\x1b[H"}, {"kend", "\x1b[F"}, {"kich1", "\x1b[L"},
    {"kpp", "\x1b[I"},   {"knp", "\x1b[G"},   {"kf1", "\x1b[M"},  {"kf3", "\x1b[O"},
    {"kf4", "\x1b[P"},   {"kf10", "\x1b[V"},  {"kf12", "\x1b[X"}, {"kf13", "\x1b[Y"},
    {"kf14", "\x1b[Z"},  {"kf15", "\x1b[a"},  {"kf42", "\x1b[["}, {"kf45", "\x1b[^"},
};

// xterm-kitty, as kitty-terminfo has it.
const std::vector<TerminfoKey> kKitty = {
    {"kbs", "\x7f"},       {"kcbt", "\x1b[Z"},    {"kcub1", "\x1bOD"},   {"kcud1", "\x1bOB"},
    {"kcuf1", "\x1bOC"},   {"kcuu1", "\x1bOA"},   {"kdch1", "\x1b[3~"},  {"kend", "\x1bOF"},
    {"khome", "\x1bOH"},   {"kich1", "\x1b[2~"},  {"knp", "\x1b[6~"},    {"kpp", "\x1b[5~"},
    {"kf1", "\x1bOP"},     {"kf2", "\x1bOQ"},     {"kf3", "\x1bOR"},     {"kf4", "\x1bOS"},
    {"kf5", "\x1b[15~"},   {"kf10", "\x1b[21~"},  {"kbeg", "\x1bOE"},    {"kLFT", "\x1b[1;2D"},
    {"kf13", "\x1b[1;2P"}, {"kf15", "\x1b[1;2R"}, {"kf25", "\x1b[1;5P"}, {"kDC", "\x1b[3;2~"},
};

// ---- Decoding a stream the way the terminal backend does: while bytes may still come, and
// with the Esc timer run out at the end of the stream.

std::vector<PcKey> DecodeStream(std::string_view bytes, const KeyMap& map) {
  std::vector<PcKey> keys;
  auto rest = AsBytes(bytes);
  while (!rest.empty()) {
    DecodeResult result = DecodeKey(rest, map, true);
    if (result.outcome == DecodeOutcome::kNeedMore) result = DecodeKey(rest, map, false);
    if (result.outcome == DecodeOutcome::kKey) keys.push_back(result.key);
    if (result.outcome == DecodeOutcome::kSpelled) {
      for (const std::uint8_t byte : result.spelling.Bytes()) keys.push_back(Ordinary(byte));
    }
    EXPECT_GE(result.consumed, 1u);
    EXPECT_LE(result.consumed, rest.size());
    rest = rest.subspan(std::clamp<std::size_t>(result.consumed, 1, rest.size()));
  }
  return keys;
}

// The bytes are a view, so whatever they point at must outlive the check. A view made from a plain
// literal ends at its first NUL, and input holding a NUL needs an explicit length.
struct StreamCase {
  std::string_view bytes;
  std::vector<PcKey> keys;
};

// The whole list is compared, so a stray extra key fails a case just as a missing one does. The
// trace prints the bytes with escapes, since the raw ones would act on the terminal showing the
// log.
void ExpectStreams(const std::vector<StreamCase>& cases, const KeyMap& map) {
  for (const StreamCase& test : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(test.bytes)));
    EXPECT_EQ(DecodeStream(test.bytes, map), test.keys);
  }
}

// Every proper prefix of a whole key waits for more, and the whole of it is one key.
void ExpectWholeKeysAfterWaiting(const std::vector<StreamCase>& cases, const KeyMap& map) {
  for (const StreamCase& test : cases) {
    // Cases with no key or with several have no single whole to wait for, and one byte has no
    // proper prefix. The size test also has to come before bytes[0] is read.
    if (test.keys.size() != 1 || test.bytes.size() < 2 || test.bytes[0] != '\x1b') continue;
    SCOPED_TRACE(testing::PrintToString(std::string(test.bytes)));
    // Esc [ 1 ; 5 D has five proper prefixes, from Esc alone to Esc [ 1 ; 5. If one of them were
    // decided early, a key that arrives in two reads would fall apart into an Alt key and typed
    // text.
    for (std::size_t length = 1; length < test.bytes.size(); ++length) {
      EXPECT_EQ(DecodeKey(AsBytes(test.bytes.substr(0, length)), map, true).outcome,
                DecodeOutcome::kNeedMore)
          << "prefix of " << length;
    }
    // More bytes are still said to be possible, so a finished sequence has to be recognised by its
    // own last byte, without the delay of the Esc timer.
    const DecodeResult whole = DecodeKey(AsBytes(test.bytes), map, true);
    EXPECT_EQ(whole.outcome, DecodeOutcome::kKey);
    EXPECT_EQ(whole.consumed, test.bytes.size());
    EXPECT_EQ(whole.key, test.keys[0]);
  }
}

// ---- Terminals

const std::vector<StreamCase> kXtermCases = {
    {"\x1bOA", {Extended(72)}},
    {"\x1bOB", {Extended(80)}},
    {"\x1bOD", {Extended(75)}},
    {"\x1bOC", {Extended(77)}},
    {"\x1b[A", {Extended(72)}},
    {"\x1b[D", {Extended(75)}},
    {"\x1bOH", {Extended(71)}},
    {"\x1bOF", {Extended(79)}},
    {"\x1b[H", {Extended(71)}},
    {"\x1b[F", {Extended(79)}},
    {"\x1b[5~", {Extended(73)}},
    {"\x1b[6~", {Extended(81)}},
    {"\x1b[2~", {Extended(82)}},
    {"\x1b[3~", {Extended(83)}},
    {"\x1bOP", {Extended(59)}},
    {"\x1bOS", {Extended(62)}},
    {"\x1b[15~", {Extended(63)}},
    {"\x1b[21~", {Extended(68)}},
    {"\x1b[23~", {Extended(133)}},
    {"\x1b[24~", {Extended(134)}},
    {"\x1b[1;2P", {Extended(84)}},
    {"\x1b[21;2~", {Extended(93)}},
    {"\x1b[1;5Q", {Extended(95)}},
    {"\x1b[20;5~", {Extended(102)}},
    {"\x1b[1;3R", {Extended(106)}},
    {"\x1b[21;3~", {Extended(113)}},
    {"\x1b[23;2~", {Extended(135)}},
    {"\x1b[24;5~", {Extended(138)}},
    {"\x1b[24;3~", {Extended(140)}},
    {"\x1b[1;6P", {Extended(94)}},
    {"\x1b[Z", {Extended(15)}},
    {"\x1b[1;5D", {Extended(115)}},
    {"\x1b[1;5C", {Extended(116)}},
    {"\x1b[1;5H", {Extended(119)}},
    {"\x1b[1;5F", {Extended(117)}},
    {"\x1b[5;5~", {Extended(132)}},
    {"\x1b[6;5~", {Extended(118)}},
    {"\x1b[1;2A", {Extended(72)}},
    {"\x1b[1;2D", {Extended(75)}},
    {"\x1b[3;2~", {Extended(83)}},
    {"\x1b[1;5A", {Extended(141)}},
    {"\x1b[1;3A", {Extended(152)}},
    {"\x1b[1;6D", {Extended(115)}},
    {"\x1b[3;7~", {Extended(163)}},
    {"\x1b[1;9C", {Extended(157)}},
    {"\x1bOM", {Ordinary(13)}},
    {"\x1bOk", {Ordinary('+')}},
    {"\x1bOp", {Ordinary('0')}},
    {"\x1b[1;5E", {}},
    {"\x1bOE", {}},
    // Alt as Esc before the key, and xterm's modifyOtherKeys and CSI u forms of it
    {"\x1bq", {Extended(16)}},
    {"\x1b"
     "d",
     {Extended(32)}},
    {"\x1b[27;3;100~", {Extended(32)}},
    {"\x1b[100;3u", {Extended(32)}},
    {"\x1b[27;5;115~", {Ordinary(19)}},
    {"\x1b[99;5u", {Ordinary(3)}},
    {"\x1b[97;2u", {Ordinary('A')}},
    {"\x1b[27;7;97~", {Extended(30)}},
    {"\x1b[13;3u", {Extended(28)}},
    {"\x1b[27;5;13~", {Ordinary(10)}},
    {"\x1b[9;5u", {Extended(148)}},
    {"\x1b[1074;3u", {Extended(32)}},
    {"\x1b[1074u", {Ordinary(0xA2)}},
};

// Esc Tab is Shift+Tab, code 15, because the terminfo names it as kcbt; a map without that entry
// gives 165. Esc [ [ F belongs to no function key and must vanish whole, or its F would be typed
// as a letter.
const std::vector<StreamCase> kLinuxCases = {
    {"\x1b[A", {Extended(72)}},
    {"\x1b[B", {Extended(80)}},
    {"\x1b[D", {Extended(75)}},
    {"\x1b[C", {Extended(77)}},
    {"\x1b[1~", {Extended(71)}},
    {"\x1b[4~", {Extended(79)}},
    {"\x1b[5~", {Extended(73)}},
    {"\x1b[6~", {Extended(81)}},
    {"\x1b[2~", {Extended(82)}},
    {"\x1b[3~", {Extended(83)}},
    {"\x1b[[A", {Extended(59)}},
    {"\x1b[[B", {Extended(60)}},
    {"\x1b[[E", {Extended(63)}},
    {"\x1b[17~", {Extended(64)}},
    {"\x1b[21~", {Extended(68)}},
    {"\x1b[24~", {Extended(134)}},
    // Shift+F1 and Shift+F2 are F11 and F12 there; Shift+F3..F10 are F13..F20
    {"\x1b[25~", {Extended(86)}},
    {"\x1b[34~", {Extended(93)}},
    {"\x1b\t", {Extended(15)}},
    {"\x1b[G", {}},
    {"\x1b[[F", {}},
};

// Inside tmux with TERM=screen the terminfo has no modified keys, but tmux still passes xterm's
// forms of them on.
const std::vector<StreamCase> kScreenCases = {
    {"\x1bOA", {Extended(72)}},
    {"\x1b[A", {Extended(72)}},
    {"\x1b[1~", {Extended(71)}},
    {"\x1b[4~", {Extended(79)}},
    {"\x1bOP", {Extended(59)}},
    {"\x1b[15~", {Extended(63)}},
    {"\x1b[21~", {Extended(68)}},
    {"\x1b[Z", {Extended(15)}},
    {"\x1b[1;5D", {Extended(115)}},
    {"\x1b[1;5C", {Extended(116)}},
    {"\x1b[1;5H", {Extended(119)}},
    {"\x1b[1;5F", {Extended(117)}},
    {"\x1b[5;5~", {Extended(132)}},
    {"\x1b[6;5~", {Extended(118)}},
    {"\x1b[1;2P", {Extended(84)}},
    {"\x1b[15;5~", {Extended(98)}},
    {"\x1b[21;3~", {Extended(113)}},
    {"\x1b"
     "D",
     {Extended(32)}},
};

// Some of these strings are not in the terminfo table, among them Esc [ 7 ^, Esc [ 25 ^ and Esc [
// 2 @, so the standard forms have to know the endings too. Ctrl wins over Shift: Esc [ 25 ~ is
// Shift+F3, code 86, while Esc [ 25 ^ is Ctrl+F3, code 96. Shifted arrows give the code of the
// plain arrow, as Esc [ d gives 75.
const std::vector<StreamCase> kRxvtCases = {
    {"\x1b[A", {Extended(72)}},
    {"\x1b[7~", {Extended(71)}},
    {"\x1b[8~", {Extended(79)}},
    {"\x1b[11~", {Extended(59)}},
    {"\x1b[14~", {Extended(62)}},
    {"\x1b[23~", {Extended(133)}},
    {"\x1b[a", {Extended(72)}},
    {"\x1b[d", {Extended(75)}},
    {"\x1bOd", {Extended(115)}},
    {"\x1bOc", {Extended(116)}},
    {"\x1bOa", {Extended(141)}},
    {"\x1b[7^", {Extended(119)}},
    {"\x1b[8^", {Extended(117)}},
    {"\x1b[5^", {Extended(132)}},
    {"\x1b[6^", {Extended(118)}},
    {"\x1b[7$", {Extended(71)}},
    {"\x1b[3$", {Extended(83)}},
    {"\x1b[11^", {Extended(94)}},
    {"\x1b[21^", {Extended(103)}},
    {"\x1b[23$", {Extended(135)}},
    {"\x1b[24^", {Extended(138)}},
    {"\x1b[23@", {Extended(137)}},
    {"\x1b[25~", {Extended(86)}},
    {"\x1b[34~", {Extended(93)}},
    {"\x1b[25^", {Extended(96)}},
    {"\x1b[2@", {Extended(146)}},
    // kDN6: Ctrl+Shift+Down, the way rxvt's terminfo has it
    {"\x1bOB", {Extended(145)}},
};

// The keyboard protocol's reports, as kitty sends them with every key told apart and each key's
// place on the base layout (ESC [ > 5 u): each chord, its report, the PC's key.
const std::vector<StreamCase> kKeyReportCases = {
    {"\x1b[27u", {Ordinary(27)}},        // Esc, with no timer to wait for
    {"\x1b[27;3u", {Extended(1)}},       // Alt+Esc
    {"\x1b[127;5u", {Ordinary(127)}},    // Ctrl+Backspace
    {"\x1b[9;2u", {Extended(15)}},       // Shift+Tab
    {"\x1b[9;5u", {Extended(148)}},      // Ctrl+Tab
    {"\x1b[13;3u", {Extended(28)}},      // Alt+Enter
    {"\x1b[13;5u", {Ordinary(10)}},      // Ctrl+Enter
    {"\x1b[100;3u", {Extended(32)}},     // Alt+D
    {"\x1b[100:68;4u", {Extended(32)}},  // Alt+Shift+D
    {"\x1b[56;3u", {Extended(127)}},     // Alt+8
    {"\x1b[49;3u", {Extended(120)}},     // Alt+1
    {"\x1b[109;5u", {Ordinary(13)}},     // Ctrl+M
    {"\x1b[91;5u", {Ordinary(27)}},      // Ctrl+[
    {"\x1b[104;5u", {Ordinary(8)}},      // Ctrl+H
    {"\x1b[105;5u", {Ordinary(9)}},      // Ctrl+I
    {"\x1b[97:65;6u", {Ordinary(1)}},    // Ctrl+Shift+A
    {"\x1b[99;5u", {Ordinary(3)}},       // Ctrl+C
    {"\x1b[122;5u", {Ordinary(26)}},     // Ctrl+Z
    {"\x1b[92;5u", {Ordinary(28)}},      // Ctrl+\ .
    {"\x1b[115;5u", {Ordinary(19)}},     // Ctrl+S
    {"\x1b[32;5u", {Ordinary(' ')}},     // Ctrl+Space, a blank as on the PC
    // A Russian layout: the chord is the Latin key's in its place.
    {"\x1b[1089::99;5u", {Ordinary(3)}},        // Ctrl+С
    {"\x1b[1095::120;3u", {Extended(45)}},      // Alt+Ч
    {"\x1b[1095:1063:120;4u", {Extended(45)}},  // Alt+Shift+Ч
    {"\x1b[1093::91;5u", {Ordinary(27)}},       // Ctrl+Х, the [ key
    {"\x1b[1110::115;3u", {Extended(31)}},      // Alt+і of a Ukrainian layout: S
    {"\x1b[1110;3u", {}},                       // ... which without its place is none
    // The base layout names the chord only with Ctrl or Alt; a text field is read over.
    {"\x1b[1089::99;2u", {Ordinary(0x91)}},  // Shift+с
    {"\x1b[97;5;1u", {Ordinary(1)}},
    // Repeats are presses; a release is no key.
    {"\x1b[100;3:2u", {Extended(32)}},
    {"\x1b[100;3:3u", {}},
    {"\x1b[27;1:3u", {}},
    // The cursor keys, Home, End and F1..F4 come as CSI whatever the cursor-key mode.
    {"\x1b[A", {Extended(72)}},
    {"\x1b[D", {Extended(75)}},
    {"\x1b[1;5C", {Extended(116)}},
    {"\x1b[H", {Extended(71)}},
    {"\x1b[F", {Extended(79)}},
    {"\x1b[P", {Extended(59)}},
    {"\x1b[Q", {Extended(60)}},
    {"\x1b[13~", {Extended(61)}},
    {"\x1b[S", {Extended(62)}},
    {"\x1b[1;2P", {Extended(84)}},
    {"\x1b[13;5~", {Extended(96)}},
    {"\x1b[21~", {Extended(68)}},
    // The keypad: NumLock on (its bit, 128, aside) types what it shows; off, the PC's keys.
    {"\x1b[57399;129u", {Ordinary('0')}},
    {"\x1b[57408u", {Ordinary('9')}},
    {"\x1b[57409;129u", {Ordinary('.')}},
    {"\x1b[57410u", {Ordinary('/')}},
    {"\x1b[57411u", {Ordinary('*')}},
    {"\x1b[57412u", {Ordinary('-')}},
    {"\x1b[57413u", {Ordinary('+')}},
    {"\x1b[57414u", {Ordinary(13)}},    // keypad Enter
    {"\x1b[57414;5u", {Ordinary(10)}},  // Ctrl+keypad Enter
    {"\x1b[57415u", {Ordinary('=')}},
    {"\x1b[57416u", {Ordinary(',')}},
    {"\x1b[57417u", {Extended(75)}},
    {"\x1b[57418u", {Extended(77)}},
    {"\x1b[57419u", {Extended(72)}},
    {"\x1b[57420u", {Extended(80)}},
    {"\x1b[57421u", {Extended(73)}},
    {"\x1b[57422u", {Extended(81)}},
    {"\x1b[57423u", {Extended(71)}},
    {"\x1b[57424u", {Extended(79)}},
    {"\x1b[57425u", {Extended(82)}},
    {"\x1b[57426u", {Extended(83)}},
    {"\x1b[57417;5u", {Extended(115)}},  // Ctrl+keypad Left
    {"\x1b[57426;2u", {Extended(83)}},   // Shift+keypad Del
    {"\x1b[57427u", {}},                 // the middle key
    {"\x1b[E", {}},
    {"\x1b[57400;5u", {}},  // Ctrl+keypad 1
    {"\x1b[57428u", {}},    // a media key
    {"\x1b[57441;2u", {}},  // Shift alone
    // Unmodified Enter, Tab and Backspace stay bytes.
    {"\r\t\x7f", {Ordinary(13), Ordinary(9), Ordinary(8)}},
};

// Ties a terminal's recorded strings to the keys expected from them. The pointers refer to the
// constant tables above, which live as long as the program and are read when a test runs. The name
// becomes part of the test's name, so it must be unique and hold no spaces or punctuation.
struct TerminalCase {
  const char* name;
  const std::vector<TerminfoKey>* terminfo;
  const std::vector<StreamCase>* cases;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of TerminalCase.
// Without it the parameter would be printed as the raw bytes of its pointers.
void PrintTo(const TerminalCase& terminal, std::ostream* out) { *out << terminal.name; }

class TerminalKeysTest : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalKeysTest, EachSequenceIsItsKeyAndWaitsUntilWhole) {
  // One map serves both checks. The first takes all the cases, including those that give no key,
  // and the second picks out the escape sequences that make exactly one key and feeds them in
  // prefix by prefix.
  const KeyMap map = KeyMap::Build(*GetParam().terminfo);
  ExpectStreams(*GetParam().cases, map);
  ExpectWholeKeysAfterWaiting(*GetParam().cases, map);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysTest,
                         testing::Values(TerminalCase{"Xterm", &kXterm256Color, &kXtermCases},
                                         TerminalCase{"LinuxConsole", &kLinux, &kLinuxCases},
                                         TerminalCase{"ScreenAndTmux", &kScreen, &kScreenCases},
                                         TerminalCase{"Rxvt", &kRxvt, &kRxvtCases},
                                         TerminalCase{"KittyKeyboardProtocol", &kKitty,
                                                      &kKeyReportCases}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The terminfo source

TEST(KeyDecoderTest, TerminalStringsComeBeforeTheStandardForms) {
  const KeyMap cons25 = KeyMap::Build(kCons25);
  // Several of these bytes mean something else without the terminfo: Esc [ M opens a mouse report
  // on other terminals, and Esc [ P is F1 in the standard forms but F4 here.
  ExpectStreams({{"\x1b[M", {Extended(59)}},
                 {"\x1b[O", {Extended(61)}},
                 {"\x1b[P", {Extended(62)}},
                 {"\x1b[V", {Extended(68)}},
                 {"\x1b[L", {Extended(82)}},
                 {"\x1b[I", {Extended(73)}},
                 {"\x1b[G", {Extended(81)}},
                 {"\x1b[Y", {Extended(84)}},    // kf13, xterm's Shift+F1
                 {"\x1b[a", {Extended(86)}},    // kf15, Shift+F3, though rxvt sends it for Shift+Up
                 {"\x1b[Z", {Extended(15)}},    // kcbt and kf14 alike: the first capability wins
                 {"\x1b[[", {Extended(99)}},    // kf42, Ctrl+Shift+F6
                 {"\x1b[[A", {Extended(59)}},   // still the Linux F1: the longer reading wins
                 {"\x1b[^", {Extended(102)}}},  // kf45, a sequence the standard forms drop
                cons25);
  // A map that was not built from terminfo has no terminal strings, so the same bytes fall through
  // to the standard forms: Esc [ P turns from F4, code 62, into F1, code 59, and Esc [ a from
  // Shift+F3 into Up.
  const KeyMap standard_only;
  ExpectStreams({{"\x1b[M", {}},
                 {"\x1b[P", {Extended(59)}},
                 {"\x1b[a", {Extended(72)}},
                 {"\x1b\t", {Extended(165)}}},
                standard_only);
}

TEST(KeyDecoderTest, SingleBytesKeepTheirMeaningWhateverTheTerminfoSays) {
  const KeyMap cons25 = KeyMap::Build(kCons25);
  // The kCons25 table has two such strings, "\b" for kbs and 0x7F for kdch1. Neither may become an
  // entry, since an entry is looked up before the standard meaning of the bytes.
  EXPECT_TRUE(std::none_of(cons25.Entries().begin(), cons25.Entries().end(),
                           [](const KeyMap::Entry& entry) { return entry.bytes.size() < 2; }));
  // Old terminals send control bytes for the arrows. Taken at their word, Ctrl+H would become Left
  // and Ctrl+K would become Up, so both strings are left out and the map stays empty.
  const std::vector<TerminfoKey> arrows_as_controls = {{"kcub1", "\b"}, {"kcuu1", "\v"}};
  const KeyMap old_terminal = KeyMap::Build(arrows_as_controls);
  EXPECT_TRUE(old_terminal.Entries().empty());
  // The terminfo calls 0x7F Delete, which would be Extended(83), yet it still has to come out as
  // Backspace, code 8.
  ExpectStreams({{"\x7f", {Ordinary(8)}}, {"\b", {Ordinary(8)}}, {"\v", {Ordinary(11)}}}, cons25);
}

TEST(KeyDecoderTest, BuildUnderstandsEveryNameItAsksFor) {
  const auto names = KeyMap::TerminfoNames();
  for (const char* name : {"kcuu1", "kdch1", "kcbt", "kf1", "kf12", "kf13", "kf63", "kLFT5",
                           "kRIT3", "kHOM", "kNXT7", "kDC6", "kUP", "kDN5"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  // Gives each requested name a string of its own, such as Esc [ 9 1 2 y for index 12, and expects
  // one entry. A name that is asked for but that Build cannot parse would leave the map empty, and
  // that key would silently never work.
  for (std::size_t index = 0; index < names.size(); ++index) {
    SCOPED_TRACE(names[index]);
    const std::vector<TerminfoKey> one = {{names[index], "\x1b[9" + std::to_string(index) + "y"}};
    ASSERT_EQ(KeyMap::Build(one).Entries().size(), 1u);
  }
  // These fail for different reasons: kmous and ka1 are not keys of interest, kf0 and kf64 lie
  // outside 1 to 63, kf013 has a leading zero, kLFT9 has a modifier past the known ones, and the
  // last two strings are shorter than two bytes. If the lone Esc were accepted for kcud1, the Esc
  // key would turn into Down.
  const std::vector<TerminfoKey> unknown = {
      {"kmous", "\x1b[M"},    {"ka1", "\x1bOw"},      {"kf0", "\x1bOy"}, {"kf64", "\x1b[1;7S"},
      {"kf013", "\x1b[1;2P"}, {"kLFT9", "\x1b[1;9D"}, {"kcuu1", ""},     {"kcud1", "\x1b"}};
  EXPECT_TRUE(KeyMap::Build(unknown).Entries().empty());
}

TEST(KeyDecoderTest, FunctionKeysPastTwelveFollowXtermUnlessNumberedTheVt220Way) {
  // By number, the keys past F12 go in groups of twelve: Shift from kf13, Ctrl from kf25,
  // Ctrl+Shift from kf37, Alt from kf49 and Alt+Shift from kf61. For kf40, 40 - 37 = 3 steps past
  // F1 gives Ctrl+Shift+F4, code 97. The last two are judged by their strings instead: kf14 would
  // be Shift+F2 by number, but Esc [ 26 ~ makes it Shift+F4, code 87.
  const std::vector<TerminfoKey> numbered = {
      {"kf13", "\x1b[1;2P"}, {"kf24", "\x1b[9;9y"}, {"kf25", "\x1b[1;5P"}, {"kf40", "\x1b[9;8y"},
      {"kf49", "\x1b[9;7y"}, {"kf63", "\x1b[9;6y"}, {"kf14", "\x1b[26~"},  {"kf23", "\x1b[11^"}};
  const KeyMap map = KeyMap::Build(numbered);
  ExpectStreams({{"\x1b[1;2P", {Extended(84)}},   // Shift+F1
                 {"\x1b[9;9y", {Extended(136)}},  // Shift+F12
                 {"\x1b[1;5P", {Extended(94)}},   // Ctrl+F1
                 {"\x1b[9;8y", {Extended(97)}},   // Ctrl+Shift+F4 is Ctrl+F4 on the PC
                 {"\x1b[9;7y", {Extended(104)}},  // Alt+F1
                 {"\x1b[9;6y", {Extended(106)}},  // Alt+Shift+F3
                 {"\x1b[26~", {Extended(87)}},   // Shift+F4 as rxvt and the Linux console number it
                 {"\x1b[11^", {Extended(94)}}},  // rxvt's Ctrl+F1
                map);
}

TEST(KeyDecoderTest, TerminalStringThatExtendsAnAltKeyWaitsForItsEnd) {
  const std::vector<TerminfoKey> terminfo = {{"kf5", "\x1bk5"}};
  const KeyMap map = KeyMap::Build(terminfo);
  // Esc k is Alt+K by itself and also the start of this terminal's F5, so it cannot be decided
  // while a 5 may still come. Once the timer has run out it is Alt+K, code 37, and both bytes are
  // consumed.
  EXPECT_EQ(DecodeKey(AsBytes("\x1bk"), map, true).outcome, DecodeOutcome::kNeedMore);
  EXPECT_EQ(DecodeKey(AsBytes("\x1bk"), map, false),
            (DecodeResult{DecodeOutcome::kKey, 2, Extended(37)}));
  EXPECT_EQ(DecodeKey(AsBytes("\x1bk5"), map, true),
            (DecodeResult{DecodeOutcome::kKey, 3, Extended(63)}));
  // The x rules F5 out, so the decoder falls back to the shorter reading, takes two bytes and
  // leaves the x to be typed.
  ExpectStreams({{"\x1bkx", {Extended(37), Ordinary('x')}}}, map);
}

// ---- Characters and control bytes

// PuTTY sends Ctrl+arrows as the other cursor-key mode's arrows, so its cursor keys are kept in
// normal mode; its xterm-style modifier setting sends the CSI 1;5 form instead.
TEST(KeyDecoderTest, Ss3ArrowsReadAsCtrlForATerminalKeptInNormalMode) {
  KeyMap normal = KeyMap::Build(kXterm256Color);
  normal.ReadSs3ArrowsAsCtrl();
  ExpectStreams(
      {{"\x1b[D\x1b[C\x1b[A\x1b[B", {Extended(75), Extended(77), Extended(72), Extended(80)}},
       {"\x1bOD\x1bOC", {Extended(pc_key::kCtrlLeft), Extended(pc_key::kCtrlRight)}},
       {"\x1b[1;5D\x1b[1;5C", {Extended(pc_key::kCtrlLeft), Extended(pc_key::kCtrlRight)}},
       {"\x1bOH\x1bOF", {Extended(71), Extended(79)}}},
      normal);
  // Every other terminal keeps the entry's application-mode arrows.
  ExpectStreams({{"\x1bOD\x1bOC", {Extended(75), Extended(77)}},
                 {"\x1b[1;5D", {Extended(pc_key::kCtrlLeft)}}},
                KeyMap::Build(kXterm256Color));
}

TEST(KeyDecoderTest, TypedCharacters) {
  const KeyMap map;
  ExpectStreams(
      {{"aZ~ 0", {Ordinary('a'), Ordinary('Z'), Ordinary('~'), Ordinary(' '), Ordinary('0')}},
       {"Привет",
        {Ordinary(0x8F), Ordinary(0xE0), Ordinary(0xA8), Ordinary(0xA2), Ordinary(0xA5),
         Ordinary(0xE2)}},
       {"ЯяЁё№", {Ordinary(0x9F), Ordinary(0xEF), Ordinary(0xF0), Ordinary(0xF1), Ordinary(0xFC)}},
       // the no-break space is a blank: the code page's byte 255 is no character the editor takes
       {"░╬■\u00a0", {Ordinary(0xB0), Ordinary(0xCE), Ordinary(0xFE), Ordinary(' ')}},
       // not in the code page: its nearest spelling there or nothing, and no eight-bit Meta form
       // of Alt either
       {"€日😀x", {Ordinary('E'), Ordinary('U'), Ordinary('R'), Ordinary('x')}},
       {"ab cdé1",
        {Ordinary('a'), Ordinary('b'), Ordinary(' '), Ordinary('c'), Ordinary('d'), Ordinary('e'),
         Ordinary('1')}},
       {"üßá±",
        {Ordinary('u'), Ordinary('s'), Ordinary('s'), Ordinary('a'), Ordinary('+'), Ordinary('-')}},
       // screen-font glyphs of control bytes are not typed as those bytes; ← is spelt <-
       {"►←♪⌂", {Ordinary('<'), Ordinary('-')}}},
      map);
}

TEST(KeyDecoderTest, InvalidUtf8IsDroppedAndTheNextCharacterSurvives) {
  const KeyMap map;
  // What matters is where the dropping stops. A byte that cannot continue the character must stay
  // for the next call: in D0 D0 9F the first D0 goes alone and the other two make П, and in E2 82
  // Esc [ A the Esc still opens the Up key.
  ExpectStreams({{"\x80q", {Ordinary('q')}},
                 {"\xbf\xbfq", {Ordinary('q')}},
                 {"\xc0\x80q", {Ordinary('q')}},          // overlong NUL
                 {"\xe0\x80\x80q", {Ordinary('q')}},      // overlong
                 {"\xed\xa0\x80q", {Ordinary('q')}},      // surrogate
                 {"\xf4\x90\x80\x80q", {Ordinary('q')}},  // past U+10FFFF
                 {"\xf5\xfe\xffq", {Ordinary('q')}},
                 {"\xd0q", {Ordinary('q')}},           // cut short by an ASCII byte
                 {"\xe2\x82\x1b[A", {Extended(72)}},   // cut short by a key sequence
                 {"\xd0\xd0\x9f", {Ordinary(0x8F)}}},  // cut short by another character
                map);
}

TEST(KeyDecoderTest, UnfinishedCharacterWaitsThenCompletes) {
  const KeyMap map;
  // A lead byte tells how many bytes follow, so D0 waits for one more and E2 96 for its third.
  // Dropping them at once would lose a character that happens to be split between two reads.
  EXPECT_EQ(DecodeKey(AsBytes("\xd0"), map, true).outcome, DecodeOutcome::kNeedMore);
  EXPECT_EQ(DecodeKey(AsBytes("\xe2\x96"), map, true).outcome, DecodeOutcome::kNeedMore);
  EXPECT_EQ(DecodeKey(AsBytes("\xd0\x9f"), map, true),
            (DecodeResult{DecodeOutcome::kKey, 2, Ordinary(0x8F)}));
  EXPECT_EQ(DecodeKey(AsBytes("\xe2\x96\x91"), map, true),
            (DecodeResult{DecodeOutcome::kKey, 3, Ordinary(0xB0)}));
  // The timer is not just for Esc: half a character with nothing after it is given up too, or it
  // would hold up the input for good.
  EXPECT_EQ(DecodeKey(AsBytes("\xd0"), map, false), (DecodeResult{DecodeOutcome::kDropped, 1, {}}));
}

TEST(KeyDecoderTest, ControlBytes) {
  const KeyMap map;
  // CR and LF are both Enter, code 13, and 0x7F and 0x08 are both Backspace, code 8. NUL becomes
  // Extended(3), because an ordinary key with code 0 is not allowed; its view carries a length of
  // 1, as the literal alone would make an empty one.
  ExpectStreams({{"\r", {Ordinary(13)}},
                 {"\n", {Ordinary(13)}},
                 {"\x7f", {Ordinary(8)}},
                 {"\b", {Ordinary(8)}},
                 {"\t", {Ordinary(9)}},
                 {"\x01", {Ordinary(1)}},
                 {"\x03", {Ordinary(3)}},
                 {"\x1a", {Ordinary(26)}},
                 {"\x0b", {Ordinary(11)}},
                 {"\x1c", {Ordinary(28)}},
                 {"\x1f", {Ordinary(31)}},
                 {std::string_view("\0", 1), {Extended(3)}},
                 {"\x13", {Ordinary(19)}}},
                map);
}

// ---- Esc and Alt

TEST(KeyDecoderTest, LoneEscWaitsForTheTimer) {
  const KeyMap map = KeyMap::Build(kXterm256Color);
  EXPECT_EQ(DecodeKey(AsBytes("\x1b"), map, true).outcome, DecodeOutcome::kNeedMore);
  // With no more bytes to come, the same input that waited above is the Esc key itself.
  EXPECT_EQ(DecodeKey(AsBytes("\x1b"), map, false),
            (DecodeResult{DecodeOutcome::kKey, 1, Ordinary(27)}));
  // A second Esc settles the first at once, but one byte is consumed, not two. The second may open
  // a sequence of its own, and so Esc Esc [ A is Esc and then Up.
  EXPECT_EQ(DecodeKey(AsBytes("\x1b\x1b"), map, true),
            (DecodeResult{DecodeOutcome::kKey, 1, Ordinary(27)}));
  // Where the timer cuts in matters: Esc [ with nothing after it is still a possible key, Alt+[
  // with code 26, while Esc [ 1 ; 5 has gone too far to be one and is dropped whole.
  ExpectStreams({{"\x1b\x1b", {Ordinary(27), Ordinary(27)}},
                 {"\x1b\x1b[A", {Ordinary(27), Extended(72)}},
                 // the timer ran out inside a sequence start; Esc [ and Esc O alone are Alt keys
                 {"\x1b[", {Extended(26)}},
                 {"\x1bO", {Extended(24)}},
                 {"\x1b[1;5", {}},
                 {"\x1b[[", {}},
                 {"\x1b\xd0", {}}},
                map);
}

TEST(KeyDecoderTest, AltKeys) {
  const KeyMap map = KeyMap::Build(kXterm256Color);
  // Alt gives the scan code of the physical key, so q and Q are both 16, 1 and ! both 120, and the
  // Russian в shares 32 with D. A hex escape in C++ runs on through all hex digits that follow it,
  // and so the letter a stands in a separate literal and the digits are written as \x31 and the
  // like; "\x1b1" would be one number.
  ExpectStreams(
      {{"\x1bq\x1bp\x1b"
        "a\x1bl\x1bz\x1bm",
        {Extended(16), Extended(25), Extended(30), Extended(38), Extended(44), Extended(50)}},
       {"\x1bQ\x1bM", {Extended(16), Extended(50)}},
       {"\x1b\x31\x1b\x39\x1b\x30\x1b-\x1b=",
        {Extended(120), Extended(128), Extended(129), Extended(130), Extended(131)}},
       {"\x1b!\x1b_\x1b+", {Extended(120), Extended(130), Extended(131)}},
       // Esc [ begins a sequence, so Alt+[ cannot be told from one cut short
       {"\x1b[\x1b", {Ordinary(27)}},
       {"\x1b;\x1b'\x1b`\x1b,\x1b.\x1b/\x1b\\",
        {Extended(39), Extended(40), Extended(41), Extended(51), Extended(52), Extended(53),
         Extended(43)}},
       // the Russian layout: the scan code of the same physical key
       {"\x1bв\x1bВ\x1bй\x1bя\x1bь\x1bх\x1bё\x1bЖ",
        {Extended(32), Extended(32), Extended(16), Extended(44), Extended(50), Extended(26),
         Extended(41), Extended(39)}},
       {"\x1b\r\x1b\x7f\x1b\t\x1b ", {Extended(28), Extended(14), Extended(165), Ordinary(' ')}},
       // no PC code
       {"\x1b\x01\x1b№\x1b€\x1b\x80q", {Ordinary('q')}}},
      map);
}

// ---- Sequences with no PC key

TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  const KeyMap map = KeyMap::Build(kXterm256Color);
  ExpectStreams({{"\x1b[?1;2cx", {Ordinary('x')}},  // a device attributes reply
                 {"\x1b[200~ab\x1b[201~", {Ordinary('a'), Ordinary('b')}},
                 {"\x1b[<0;10;20Mx", {Ordinary('x')}},  // an SGR mouse report
                 {"\x1b[1;5Xx", {Ordinary('x')}},
                 {"\x1b[99~x", {Ordinary('x')}},
                 {"\x1b[1;2;3;4;5Ax", {Ordinary('x')}},
                 {"\x1b[2 qx", {Ordinary('x')}},  // an intermediate byte
                 {"\x1b[>0;1;2ux", {Ordinary('x')}},
                 {"\x1bOzx", {Ordinary('x')}},
                 {"\x1bO5;3;1;1Ax", {Ordinary('x')}},
                 {"\x1b[1;\x1b[A", {Extended(72)}},  // cut short by the next key
                 {"\x1b[1\x7f", {Ordinary(8)}},
                 {"\x1bO\x1b[B", {Extended(24), Extended(80)}},  // Esc O before a key was Alt+O
                 {"\x1b[99999999999999999999;5Ax", {Ordinary('x')}}},
                map);
  std::string long_sequence = "\x1b[" + std::string(200, '1');
  EXPECT_EQ(DecodeKey(AsBytes(long_sequence), map, false),
            (DecodeResult{DecodeOutcome::kDropped, long_sequence.size(), {}}));
  long_sequence += "~x";
  ExpectStreams({{long_sequence, {Ordinary('x')}}}, map);
  const std::string waiting = "\x1b[" + std::string(kLongestUndecided - 3, '1');
  EXPECT_EQ(DecodeKey(AsBytes(waiting), map, true).outcome, DecodeOutcome::kNeedMore);
  EXPECT_EQ(DecodeKey(AsBytes(waiting + "11x"), map, true),
            (DecodeResult{DecodeOutcome::kLongSequence, kLongestUndecided, {}}));
}

// ---- Terminal strings, mouse reports and pasted text, as the input buffer meets them: the
// paste marks switch the mode, and the bytes may arrive split anywhere.

// The keys of a stream, pasted ones inside "paste{ ... }". With `split`, the first `split` bytes
// arrive alone and are decoded as far as they go before the rest comes.
std::string Decoded(std::string_view bytes, const KeyMap& map,
                    std::size_t split = std::string_view::npos) {
  std::string text;
  InputMode mode = InputMode::kTyped;
  std::string_view arrived = bytes.substr(0, std::min(split, bytes.size()));
  std::size_t start = 0;
  for (;;) {
    const bool all_arrived = arrived.size() == bytes.size();
    if (start == arrived.size()) {
      if (all_arrived) return text;
      arrived = bytes;
      continue;
    }
    const auto rest = AsBytes(arrived.substr(start));
    DecodeResult result = DecodeKey(rest, map, true, mode);
    if (result.outcome == DecodeOutcome::kNeedMore) {
      if (!all_arrived) {
        arrived = bytes;
        continue;
      }
      result = DecodeKey(rest, map, false, mode);
    }
    switch (result.outcome) {
      case DecodeOutcome::kKey:
        text += (result.key.extended ? "x" : "o") + std::to_string(result.key.code) + " ";
        break;
      case DecodeOutcome::kSpelled:
        for (const std::uint8_t byte : result.spelling.Bytes()) {
          text += "o" + std::to_string(byte) + " ";
        }
        break;
      case DecodeOutcome::kPasteStart:
        mode = InputMode::kPasted;
        text += "paste{ ";
        break;
      case DecodeOutcome::kPasteEnd:
        if (mode == InputMode::kPasted) text += "} ";
        mode = InputMode::kTyped;
        break;
      default:
        break;
    }
    EXPECT_GE(result.consumed, 1u);
    start += std::clamp<std::size_t>(result.consumed, 1, rest.size());
  }
}

// Here the bytes are owned, so a case can be put together from temporary strings, and the keys are
// text in the form that Decoded writes.
struct DecodedCase {
  std::string bytes;
  std::string keys;
};

// Each case decodes to its keys whole and split at every byte boundary.
void ExpectDecoded(const std::vector<DecodedCase>& cases, const KeyMap& map) {
  for (const DecodedCase& test : cases) {
    SCOPED_TRACE(testing::PrintToString(test.bytes));
    EXPECT_EQ(Decoded(test.bytes, map), test.keys);
    // A case of n bytes runs n - 1 more times, once for each place where a read could end. The
    // assertion leaves the function at the first bad split, as one fault would otherwise be
    // reported over and over.
    for (std::size_t split = 1; split < test.bytes.size(); ++split) {
      ASSERT_EQ(Decoded(test.bytes, map, split), test.keys) << "split after " << split;
    }
  }
}

TEST(KeyDecoderTest, TerminalStringsAreDroppedWhole) {
  const KeyMap map = KeyMap::Build(kXterm256Color);
  ExpectDecoded({{"\x1b]11;rgb:0000/0000/0000\x1b\\x", "o120 "},  // a colour reply
                 {"\x1b]0;title\x07x", "o120 "},
                 {"\x1bP1$r0m\x1b\\x", "o120 "},    // DCS: a setting reply
                 {"\x1b_Gi=1;OK\x1b\\x", "o120 "},  // APC: a graphics reply
                 {"\x1b^private\x1b\\x", "o120 "},
                 {"\x1bXstring\x07x", "o120 "},
                 {"\x1b]\x1b\\x", "o120 "},
                 // an Esc other than ST ends a string cut short, and is read afresh
                 {"\x1b]11;rgb\x1b[A", "x72 "},
                 {"\x1b]11;rgb\x1b\x1b", "o27 o27 "},
                 // the timer ran out inside a string
                 {"\x1b]11;rgb:00", ""}},
                map);
}

// CAN and SUB cancel a sequence or string from wherever they stand and are no keys; inside a
// string every other control byte is text, Ctrl+C and Ctrl+\ too.
TEST(KeyDecoderTest, CanAndSubCancelAndControlBytesInAStringAreItsText) {
  const KeyMap map = KeyMap::Build(kXterm256Color);
  ExpectDecoded({{"\x1b_a\x03\x1c\x01\rb\x1b\\x", "o120 "},
                 {"\x1b]0;title\x18x", "o120 "},
                 {"\x1bPab\x1ax", "o120 "},
                 {"\x1b^\x18\x1b[A", "x72 "},
                 {"\x1b[1;\x18x", "o120 "},
                 {"\x1b[?\x1a\x1a", "o26 "},
                 {"\x1b\x18x", "o120 "},
                 {"\x1bO\x1ax", "o120 "},
                 {"\x1b[[\x18x", "o120 "},
                 {"\x1b[M \x18x", "o120 "},
                 // outside a string a control byte stays its key
                 {"\x1b[1\x1cx", "o28 o120 "},
                 {"\x18\x1a", "o24 o26 "}},
                map);
}

// In UTF-8 the C1 controls are the seven-bit introducers, raw or encoded: their sequences are
// read as those are, to their end (ST, Esc \, BEL or the final byte), and no C1 control is text.
TEST(KeyDecoderTest, C1ControlsInUtf8BeginWhatTheirSevenBitFormsBegin) {
  const KeyMap map = KeyMap::Build(kXterm256Color);
  ExpectDecoded({{"\x90>|Konsole 23\x9cx", "o120 "},
                 {"\x9b"
                  "1;3R\x90"
                  "1$r2 q\x9cx",
                  "x106 o120 "},  // unasked, CSI 1;3R is Alt+F3, as Esc [ 1;3R is
                 {"\x9b?1;2cx", "o120 "},
                 {"\x9b"
                  "A\x8fPx",
                  "x72 x59 o120 "},
                 {"\x9d"
                  "11;rgb:0/0/0\x07x",
                  "o120 "},
                 {"\x9fGi=1;OK\x1b\\x", "o120 "},
                 {"\x9epm\x9cx", "o120 "},
                 {"\x98sos\x9cx", "o120 "},
                 {"\x9d"
                  "0;\x03\x18x",
                  "o120 "},
                 {"\xc2\x9b?1;2cx", "o120 "},
                 {"\xc2\x90"
                  "1$r0m\xc2\x9cx",
                  "o120 "},
                 // a 9C or 9D inside a character is that character's: Н is D0 9D, ќ D1 9C
                 {"\x9d"
                  "0;\xd1\x9c\xd0\x9d\x9cx",
                  "o120 "},
                 {"\xd0\x9dx", "o141 o120 "},
                 // the other C1 controls, and ST alone, are no keys
                 {"\x85\xc2\x85\x9c\xc2\x9cx", "o120 "},
                 {"\x1b\x9b"
                  "Ax",
                  "x72 o120 "},
                 // cut short by the timer, or by an Esc
                 {"\x9b", ""},
                 {"\x90"
                  "ab",
                  ""},
                 {"\x9d"
                  "0;a\x1b[B",
                  "x80 "},
                 // pasted, they are dropped whole, as their seven-bit forms are
                 {"\x1b[200~a\x9b"
                  "A\x90x\x9c"
                  "b\x1b[201~",
                  "paste{ o97 o98 } "}},
                map);
}

// With nothing after it, an introducer is the Alt key it is on the PC.
TEST(KeyDecoderTest, LoneStringIntroducerIsItsAltKey) {
  const KeyMap map = KeyMap::Build(kXterm256Color);
  // The codes are those of the Alt keys: Esc _ is 130, the minus key that carries the underscore,
  // and Esc ^ is 125, the key of the digit 6.
  for (const auto& [bytes, scan_code] : std::vector<std::pair<std::string_view, int>>{
           {"\x1b]", 27}, {"\x1bP", 25}, {"\x1b_", 130}, {"\x1b^", 125}, {"\x1bX", 45}}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    EXPECT_EQ(DecodeKey(AsBytes(bytes), map, true).outcome, DecodeOutcome::kNeedMore);
    EXPECT_EQ(
        DecodeKey(AsBytes(bytes), map, false),
        (DecodeResult{DecodeOutcome::kKey, 2, Extended(static_cast<std::uint8_t>(scan_code))}));
  }
  // An Esc straight after the introducer also shows that no string has begun. Compare Esc ] 1 1 ;
  // r g b followed by Esc, where the text is already part of a string and is dropped.
  ExpectDecoded({{"\x1b]\x1b[A", "x27 x72 "}, {"\x1bP\x1bP", "x25 x25 "}}, map);
}

// What is too long to hold is said to be so, and its rest ends where the string or sequence does.
TEST(KeyDecoderTest, UnendedStringIsLongAfterItsLongestLength) {
  const KeyMap map = KeyMap::Build(kXterm256Color);
  const std::string string = "\x1b]" + std::string(kLongestTerminalString - 2, ';');
  EXPECT_EQ(DecodeKey(AsBytes(string.substr(0, string.size() - 1)), map, true).outcome,
            DecodeOutcome::kNeedMore);
  EXPECT_EQ(DecodeKey(AsBytes(string), map, true),
            (DecodeResult{DecodeOutcome::kLongString, kLongestTerminalString, {}}));
  struct Case {
    DecodeOutcome outcome;
    std::string_view rest;
    bool more_may_follow;
    LongRest skipped;
  };
  const Case cases[] = {
      {DecodeOutcome::kLongString, "ab", true, {2, false}},
      {DecodeOutcome::kLongString,
       "a\x07"
       "b",
       true,
       {2, true}},
      {DecodeOutcome::kLongString, "a\x1b\\b", true, {3, true}},
      {DecodeOutcome::kLongString, "a\x1b[A", true, {1, true}},
      {DecodeOutcome::kLongString, "a\x1b", true, {1, false}},
      {DecodeOutcome::kLongString, "a\x1b", false, {1, true}},
      {DecodeOutcome::kLongSequence, "12;$", true, {4, false}},
      {DecodeOutcome::kLongSequence, "12~b", true, {3, true}},
      {DecodeOutcome::kLongSequence, "12\rb", true, {2, true}},
      // CAN and SUB cancel, and go with what they cancel; other control bytes are text
      {DecodeOutcome::kLongString, "a\x18x", true, {2, true}},
      {DecodeOutcome::kLongString, "a\x03\x1c\x1a", true, {4, true}},
      {DecodeOutcome::kLongSequence, "12\x1ax", true, {3, true}},
      // ST as a C1 byte, unless it is inside a character (D1 9C is ќ)
      {DecodeOutcome::kLongString, "a\x9cx", true, {2, true}},
      {DecodeOutcome::kLongString, "a\xc2\x9cx", true, {3, true}},
      {DecodeOutcome::kLongString, "\xd1\x9cx", true, {3, false}},
      {DecodeOutcome::kLongString, "a\xd1", true, {1, false}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(test.rest)));
    const LongRest skipped =
        SkipLongRest(test.outcome, AsBytes(test.rest), map, test.more_may_follow);
    EXPECT_EQ(skipped.dropped, test.skipped.dropped);
    EXPECT_EQ(skipped.ended, test.skipped.ended);
  }
}

TEST(KeyDecoderTest, MouseReportsAreDroppedWhole) {
  const KeyMap xterm = KeyMap::Build(kXterm256Color);
  // The X10 form has no final byte: Esc [ M is followed by three raw bytes, which may be FF and
  // need not be valid UTF-8. They have to be counted, or the space and !! would be typed. A
  // carriage return among them ends the report early and is still Enter, code 13.
  ExpectDecoded({{"\x1b[M !!x", "o120 "},  // X10
                 {"\x1b[M#!!\x1b[M`\xff\xffx", "o120 "},
                 {"\x1b[<0;10;20Mx\x1b[<0;10;20mx", "o120 o120 "},  // SGR
                 {"\x1b[32;10;20Mx", "o120 "},                      // urxvt
                 // a control byte among the three is no report
                 {"\x1b[M \r", "o13 "},
                 {"\x1b[M", ""}},
                xterm);
  // Where the terminal sends Esc [ M for a key, it is that key.
  EXPECT_EQ(Decoded("\x1b[M !!", KeyMap::Build(kCons25)), "x59 o32 o33 o33 ");
}

TEST(KeyDecoderTest, PastedTextHoldsOnlyCharactersLineEndsAndTabs) {
  const KeyMap map = KeyMap::Build(kXterm256Color);
  ExpectDecoded(
      {{"\x1b[200~ab\x1b[201~c", "paste{ o97 o98 } o99 "},
       {"\x1b[200~a\r\nb\rc\nd\n\r\x1b[201~", "paste{ o97 o13 o98 o13 o99 o13 o100 o13 o13 } "},
       // Esc, F10, F1, Up, a colour reply and a mouse report do nothing inside a paste
       {"\x1b[200~a\x1b\x1b[21~b\x1bOP\x1b[A\x1b]11;rgb:0/0/0\x07\x1b[M !!c\x1b[201~\x1b",
        "paste{ o97 o98 o99 } o27 "},
       {"\x1b[200~\x01\x08\x7f\x03\x13\x1b\x7f\x1c"
        "a\tb\x1b[201~",
        "paste{ o97 o9 o98 } "},
       {"\x1b[200~\x1b\x1b[201~x", "paste{ } o120 "},
       {"\x1b[200~\x1b\r\x1b\tb\x1bЖ\x1bq\x1b[201~", "paste{ o13 o9 o98 o134 } "},
       {"\x1b[200~Жé€\xff\x1b[201~", "paste{ o134 o101 o69 o85 o82 } "},
       {"\x1b[200~a\x1b[200~b\x1b[201~\x1b[B", "paste{ o97 o98 } x80 "},
       // an end mark with no start changes nothing
       {"\x1b[201~x", "o120 "}},
      map);
  EXPECT_EQ(DecodeKey(AsBytes("\r"), map, true, InputMode::kPasted).outcome,
            DecodeOutcome::kNeedMore);
  EXPECT_EQ(DecodeKey(AsBytes("\r"), map, false, InputMode::kPasted),
            (DecodeResult{DecodeOutcome::kKey, 1, Ordinary(13)}));
}

// KOI8-R: each byte one character, as the locale's table says.
TEST(KeyDecoderTest, SingleByteLocaleReadsItsOwnCharacters) {
  SingleByteCharset koi8{};
  for (char32_t ascii = 0x20; ascii < 0x7F; ++ascii) koi8[ascii] = ascii;
  koi8[0xF0] = U'П';
  koi8[0xD2] = U'р';
  koi8[0xC9] = U'и';
  koi8[0xA3] = U'ё';
  koi8[0x9A] = U'\u00a0';
  koi8[0x90] = U'░';
  koi8[0x9B] = U'⌡';  // which code page 866 lacks
  KeyMap map = KeyMap::Build(kXterm256Color);
  map.UseSingleByteCharset(koi8);
  ExpectDecoded({{"\xf0\xd2\xc9\xa3x", "o143 o224 o168 o241 o120 "},
                 {"\x1b\xc9", "x48 "},  // Alt+и is Alt+B
                 {"\x9a\x80", "o32 "},
                 // UTF-8 means nothing here: 0xD0 and 0x9F are no characters of this table
                 {"\xd0\x9f", ""},
                 {"\x1b[200~\xf0\r\x1b[201~", "paste{ o143 o13 } "},
                 // 0x90 and 0x9B are letters here (KOI8-R's ░ and ⌡), never introducers
                 {"\x90\x9b"
                  "1R",
                  "o176 o49 o82 "}},
                map);
  // ISO 8859-5 has its C1 controls at 0x80..0x9F, as UTF-8 has them
  SingleByteCharset latin{};
  for (char32_t byte = 0x20; byte < 0xA0; ++byte) latin[byte] = byte == 0x7F ? 0 : byte;
  map.UseSingleByteCharset(latin);
  ExpectDecoded({{"\x9b?1;2cx\x9d"
                  "0;t\x9cy",
                  "o120 o121 "}},
                map);
}

// ---- Totality

DecodeResult NeedMoreResult() { return {}; }

// Every input of up to two bytes, and every two bytes after the starts of the escape forms: each
// is decided within its bytes, the Esc timer changes only whether it waits, and a decision is
// not changed by the byte after it.
TEST(KeyDecoderTest, EveryShortInputIsDecidedWithinItsBytes) {
  const KeyMap map = KeyMap::Build(kXterm256Color);
  // Each first byte gives 1 + 256 * 4 = 1025 inputs, 262400 in all. They are built from counts and
  // lists of characters, not from C strings, so that NUL bytes are kept.
  std::vector<std::string> inputs;
  for (int first = 0; first < 256; ++first) {
    inputs.emplace_back(1, static_cast<char>(first));
    for (int second = 0; second < 256; ++second) {
      const std::string pair = {static_cast<char>(first), static_cast<char>(second)};
      inputs.push_back(pair);
      for (const char* start : {"\x1b", "\x1b[", "\x1bO"}) {
        inputs.push_back(start + pair);
      }
    }
  }
  // Counts all the failures but prints just the first ten, since one broken rule could fail many
  // thousands of inputs.
  int failures = 0;
  for (const std::string& input : inputs) {
    const DecodeResult waiting = DecodeKey(AsBytes(input), map, true);
    const DecodeResult decided = DecodeKey(AsBytes(input), map, false);
    const std::string_view shorter(input.data(), input.size() - 1);
    // The same input without its last byte. For a single byte nothing is left to decode, and an
    // undecided result is used, which the last condition below accepts.
    const DecodeResult before_last =
        shorter.empty() ? NeedMoreResult() : DecodeKey(AsBytes(shorter), map, true);
    // With the timer run out there must be a decision that uses between one byte and all of them,
    // and a key never has code 0. With more bytes possible, the answer is the same decision or a
    // wait that consumes nothing. If the input was already decided one byte earlier, the added
    // byte must not change that: Esc [ A is Up with 3 bytes consumed, whatever follows.
    const bool good = decided.outcome != DecodeOutcome::kNeedMore && decided.consumed >= 1 &&
                      decided.consumed <= input.size() &&
                      (decided.outcome != DecodeOutcome::kKey || decided.key.code != 0) &&
                      (waiting.outcome == DecodeOutcome::kNeedMore ? waiting.consumed == 0
                                                                   : waiting == decided) &&
                      (before_last.outcome == DecodeOutcome::kNeedMore || before_last == waiting);
    if (!good && ++failures <= 10) ADD_FAILURE() << testing::PrintToString(input);
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace

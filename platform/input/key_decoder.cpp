// SPDX-License-Identifier: MIT
// Terminal bytes to PC keys: the terminal's own strings first, then the standard forms of
// xterm, the Linux console, screen/tmux and rxvt, then typed characters and control bytes.
#include "input/key_decoder.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "console/pc_keys.h"
#include "input/control_sequence.h"
#include "sequence_keys.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kBell = 0x07;

// CAN and SUB cancel whatever sequence or string they stand in, as a terminal's parser reads
// them; the cancelling byte goes with it.
constexpr bool Cancels(std::uint8_t byte) { return byte == 0x18 || byte == 0x1A; }

// ---- Results

constexpr DecodeResult KeyResult(PcKey key, std::size_t consumed) {
  return {DecodeOutcome::kKey, consumed, key};
}
constexpr DecodeResult Dropped(std::size_t consumed) {
  return {DecodeOutcome::kDropped, consumed, {}};
}
constexpr DecodeResult NeedMore() { return {}; }
constexpr DecodeResult Answered(TerminalAnswer answer, std::size_t consumed) {
  return {DecodeOutcome::kAnswer, consumed, {}, answer};
}
constexpr DecodeResult KeyOrDropped(std::optional<PcKey> key, std::size_t consumed) {
  return key ? KeyResult(*key, consumed) : Dropped(consumed);
}
// A start cut short: wait for the rest while it may still come, else take `decided`.
constexpr DecodeResult Unfinished(bool more_may_follow, DecodeResult decided) {
  return more_may_follow ? NeedMore() : decided;
}
// A sequence broken by the byte at `at`: dropped up to it, and the byte read afresh, unless it
// is a CAN or SUB, which cancels the sequence and goes with it.
DecodeResult DroppedAt(Bytes input, std::size_t at) {
  return Dropped(at < input.size() && Cancels(input[at]) ? at + 1 : at);
}

// ---- Characters

enum class CharacterStatus : std::uint8_t { kComplete, kUnfinished, kInvalid };

struct Character {
  CharacterStatus status = CharacterStatus::kInvalid;
  char32_t code_point = 0;
  std::size_t size = 0;  // bytes read; when invalid, the bytes to drop
};

// Only the shortest form of a scalar value is a character. An invalid sequence is dropped up to
// the byte that broke it, so that byte is read again on its own, unless it is one that only
// continues a character (0x80..0xBF): that goes with it, so as not to be read as a C1 control.
Character ReadUtf8(Bytes bytes) {
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {CharacterStatus::kComplete, lead, 1};
  std::size_t length = 0;
  char32_t code_point = 0;
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    if (lead == 0xE0) second_low = 0xA0;   // overlong
    if (lead == 0xED) second_high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    if (lead == 0xF0) second_low = 0x90;   // overlong
    if (lead == 0xF4) second_high = 0x8F;  // past U+10FFFF
  } else {
    return {CharacterStatus::kInvalid, 0, 1};
  }
  for (std::size_t at = 1; at < length; ++at) {
    if (at == bytes.size()) return {CharacterStatus::kUnfinished, 0, at};
    const std::uint8_t byte = bytes[at];
    const std::uint8_t low = at == 1 ? second_low : std::uint8_t{0x80};
    const std::uint8_t high = at == 1 ? second_high : std::uint8_t{0xBF};
    if (byte < low || byte > high) {
      return {CharacterStatus::kInvalid, 0, byte >= 0x80 && byte <= 0xBF ? at + 1 : at};
    }
    code_point = (code_point << 6) | (byte & 0x3Fu);
  }
  return {CharacterStatus::kComplete, code_point, length};
}

Character ReadCharacter(Bytes bytes, const KeyMap& map) {
  const auto& charset = map.Charset();
  if (!charset) return ReadUtf8(bytes);
  const char32_t code_point = (*charset)[bytes[0]];
  if (code_point == 0) return {CharacterStatus::kInvalid, 0, 1};
  return {CharacterStatus::kComplete, code_point, 1};
}

// ---- Introducers

// How an escape form begins: Esc and a byte, or the C1 control that means the same, which is
// that byte plus 0x40 (0x9B is Esc [, 0x90 Esc P, 0x9C Esc \).
struct Introducer {
  std::uint8_t kind = 0;  // the byte after Esc in the seven-bit form
  std::size_t size = 0;   // 2 for Esc and its byte; 1 for a C1 byte, 2 for one in UTF-8
  bool eight_bit = false;
};

constexpr bool IsC1(char32_t code_point) { return code_point >= 0x80 && code_point <= 0x9F; }

constexpr Introducer C1Introducer(char32_t code_point, std::size_t size) {
  return {static_cast<std::uint8_t>(code_point - 0x40), size, true};
}

// The C1 control `input` begins with, where the locale's bytes can be one. In UTF-8 a byte
// 0x80..0x9F starts no character, so it is the control, and so is a character U+0080..U+009F; a
// single-byte character set has them where its table says so, which code page 866 and KOI8-R,
// whose bytes there are letters, never do.
std::optional<Introducer> C1At(Bytes input, const KeyMap& map) {
  const std::uint8_t lead = input[0];
  if (const auto& charset = map.Charset()) {
    if (IsC1((*charset)[lead])) return C1Introducer((*charset)[lead], 1);
    return std::nullopt;
  }
  if (IsC1(lead)) return C1Introducer(lead, 1);
  if (lead == 0xC2 && input.size() > 1 && IsC1(input[1])) {
    return C1Introducer(input[1], 2);
  }
  return std::nullopt;
}

std::optional<PcKey> KeyOfControlByte(std::uint8_t byte) {
  switch (byte) {
    case 0x00:  // Ctrl+Space and Ctrl+@ send NUL, the PC's Ctrl+2
      return WithModifiers(U'2', kCtrl);
    case '\b':
    case 0x7F:
      return VariantsOf(NamedKey::kBackspace).plain;
    case '\t':
      return VariantsOf(NamedKey::kTab).plain;
    case '\n':  // some terminals and links send LF for Enter
    case '\r':
      return VariantsOf(NamedKey::kEnter).plain;
    default:
      break;
  }
  if (byte <= 26) return WithModifiers(U'a' + byte - 1, kCtrl);
  return Ordinary(byte);  // Ctrl+\ ] ^ _ give 28..31 on the PC too
}

// A character the code page lacks is typed as its nearest spelling, or is no key at all. No
// guess is made that it was an eight-bit Meta form of Alt: "é" is typed far more often than
// Alt+i.
DecodeResult SpelledCharacter(char32_t code_point, std::size_t consumed) {
  const Cp866Spelling spelling = SpellingOf(code_point);
  if (spelling.size == 0) return Dropped(consumed);
  if (spelling.size == 1) return KeyResult(Ordinary(spelling.bytes[0]), consumed);
  DecodeResult result = {DecodeOutcome::kSpelled, consumed, {}};
  result.spelling = spelling;
  return result;
}

// Pasted, a letter and the combining marks after it that make another letter of it are one
// character, as decomposed text writes й and ё: the letter waits for the character after it.
DecodeResult ComposedCharacter(Bytes input, const KeyMap& map, bool more_may_follow,
                               const Character& letter) {
  char32_t code_point = letter.code_point;
  std::size_t consumed = letter.size;
  while (MayCompose(code_point)) {
    const Bytes rest = input.subspan(consumed);
    if (rest.empty()) return Unfinished(more_may_follow, SpelledCharacter(code_point, consumed));
    const Character next = ReadCharacter(rest, map);
    if (next.status == CharacterStatus::kUnfinished && more_may_follow) return NeedMore();
    if (next.status != CharacterStatus::kComplete) break;
    const auto composed = Composed(code_point, next.code_point);
    if (!composed) break;
    code_point = *composed;
    consumed += next.size;
  }
  return SpelledCharacter(code_point, consumed);
}

// Typed, no character waits for the key after it, which may be long in coming: a mark that
// follows a letter is read alone, and changes the letter where it was typed.
DecodeResult TypedCharacter(const Character& character) {
  if (IsComposingMark(character.code_point)) {
    DecodeResult mark = {DecodeOutcome::kMark, character.size, {}};
    mark.code_point = character.code_point;
    return mark;
  }
  DecodeResult result = SpelledCharacter(character.code_point, character.size);
  if (result.outcome == DecodeOutcome::kKey && MayCompose(character.code_point)) {
    result.code_point = character.code_point;
  }
  return result;
}

DecodeResult DecodeCharacter(Bytes input, const KeyMap& map, bool more_may_follow, InputMode mode) {
  const Character character = ReadCharacter(input, map);
  switch (character.status) {
    case CharacterStatus::kUnfinished:
      return Unfinished(more_may_follow, Dropped(input.size()));
    case CharacterStatus::kInvalid:
      return Dropped(character.size);
    case CharacterStatus::kComplete:
      break;
  }
  if (mode == InputMode::kTyped) return TypedCharacter(character);
  return ComposedCharacter(input, map, more_may_follow, character);
}

// Esc before a character is how terminals send Alt with it. Before a control byte other than
// Enter, Backspace and Tab it is Ctrl+Alt, which the PC has no code for.
DecodeResult DecodeAltCharacter(Bytes input, const KeyMap& map, bool more_may_follow) {
  if (Cancels(input[1])) return Dropped(2);
  // A C1 control after Esc begins its own sequence.
  if (C1At(input.subspan(1), map)) return Dropped(1);
  const Character character = ReadCharacter(input.subspan(1), map);
  switch (character.status) {
    case CharacterStatus::kUnfinished:
      return Unfinished(more_may_follow, Dropped(input.size()));
    case CharacterStatus::kInvalid:
      return Dropped(1 + character.size);
    case CharacterStatus::kComplete:
      break;
  }
  return KeyOrDropped(WithModifiers(character.code_point, kAlt), 1 + character.size);
}

// ---- Escape forms

// Bracketed paste: Esc [ 200 ~ before the pasted text, Esc [ 201 ~ after it.
constexpr unsigned kPasteStartNumber = 200;
constexpr unsigned kPasteEndNumber = 201;

std::optional<DecodeOutcome> PasteMark(const ControlSequence& sequence) {
  if (!sequence.Plain() || sequence.final != '~' || sequence.count != 1) return std::nullopt;
  if (sequence[0] == kPasteStartNumber) return DecodeOutcome::kPasteStart;
  if (sequence[0] == kPasteEndNumber) return DecodeOutcome::kPasteEnd;
  return std::nullopt;
}

// An answer the program waits for, or the key, or nothing. Keys have no private marker, and
// no key of any terminal is an SS3 with parameters.
DecodeResult SequenceRead(const ControlSequence& sequence, std::size_t size, bool is_csi,
                          AnswerKinds awaited) {
  if (!is_csi) return KeyOrDropped(KeyOfSs3(sequence), size);
  if (const auto mark = PasteMark(sequence)) return {*mark, size, {}};
  if (const auto answer = ControlSequenceAnswer(sequence); answer && awaited.Has(answer->kind)) {
    return Answered(*answer, size);
  }
  return KeyOrDropped(KeyOfCsi(sequence), size);
}

// A sequence is waited for as long as a terminal string, so that a long report is dropped whole;
// one longer still is dropped up to its end, however far that is (SkipLongRest).
DecodeResult DecodeFramed(Bytes input, Introducer introducer, bool more_may_follow, bool is_csi,
                          AnswerKinds awaited) {
  const Bytes held = input.first(std::min(input.size(), kLongestUndecided));
  const SequenceFrame frame =
      FrameSequence(held.subspan(introducer.size), {.dollar_may_end = is_csi});
  const std::size_t size = introducer.size + frame.size;
  switch (frame.framing) {
    case Framing::kUnfinished:
      if (held.size() == kLongestUndecided) return {DecodeOutcome::kLongSequence, size, {}};
      return Unfinished(more_may_follow, Dropped(size));
    case Framing::kBroken:
      return DroppedAt(input, size);
    case Framing::kComplete:
      break;
  }
  return SequenceRead(ParseSequence(input.subspan(introducer.size, frame.size)), size, is_csi,
                      awaited);
}

// The Linux console's F1..F5: Esc [ [ A..E.
DecodeResult DecodeLinuxFunctionKey(Bytes input, bool more_may_follow) {
  constexpr std::size_t kSize = 4;
  if (input.size() < kSize) return Unfinished(more_may_follow, Dropped(input.size()));
  const std::uint8_t letter = input[kSize - 1];
  if (letter >= 'A' && letter <= 'E') {
    return KeyOrDropped(VariantsOf(FunctionKey(letter - 'A' + 1u)).plain, kSize);
  }
  if (letter < 0x20 || letter > 0x7E) return DroppedAt(input, kSize - 1);
  return Dropped(kSize);
}

// Esc [ M and three bytes, each 32 or more: button and place. A control byte among them means
// it was no report, and what came before it is dropped.
DecodeResult DecodeX10Mouse(Bytes input, Introducer introducer, bool more_may_follow) {
  const std::size_t size = introducer.size + 4;
  const std::size_t first_data_byte = introducer.size + 1;
  const std::size_t present = std::min(input.size(), size);
  for (std::size_t at = first_data_byte; at < present; ++at) {
    if (input[at] < 0x20) return DroppedAt(input, at);
  }
  if (present < size) return Unfinished(more_may_follow, Dropped(present));
  return Dropped(size);
}

// Esc [ is also Alt+[, which is what it was when nothing follows it.
DecodeResult DecodeCsi(Bytes input, Introducer introducer, const KeyMap& map, bool more_may_follow,
                       AnswerKinds awaited) {
  if (input.size() == introducer.size) {
    return Unfinished(more_may_follow,
                      introducer.eight_bit
                          ? Dropped(introducer.size)
                          : KeyOrDropped(WithModifiers(U'[', kAlt), introducer.size));
  }
  const std::uint8_t first = input[introducer.size];
  if (first == '[' && !introducer.eight_bit) return DecodeLinuxFunctionKey(input, more_may_follow);
  if (first == 'M' && map.ReadsX10Mouse()) {
    return DecodeX10Mouse(input, introducer, more_may_follow);
  }
  return DecodeFramed(input, introducer, more_may_follow, true, awaited);
}

// Esc O is also Alt+Shift+O, which is what it was when no SS3 key follows.
DecodeResult DecodeSs3(Bytes input, Introducer introducer, bool more_may_follow) {
  const DecodeResult alone = introducer.eight_bit
                                 ? Dropped(introducer.size)
                                 : KeyOrDropped(WithModifiers(U'O', kAlt), introducer.size);
  if (input.size() == introducer.size) return Unfinished(more_may_follow, alone);
  const std::uint8_t next = input[introducer.size];
  if (Cancels(next)) return Dropped(introducer.size + 1);
  if (!IsParameterByte(next) && !IsFinalByte(next)) return alone;
  return DecodeFramed(input, introducer, more_may_follow, false, {});
}

// ---- Terminal strings

constexpr bool IsStringIntroducer(std::uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

struct StringEnd {
  enum Kind : std::uint8_t {
    kNotYet,      // no end among the bytes
    kTerminated,  // BEL or ST
    kCancelled,   // CAN or SUB
    kBroken,      // another Esc, read afresh
    kEscLast,     // an Esc is the last byte: it may begin ST
  };
  Kind kind = kNotYet;
  std::size_t text_end = 0;  // where the string's text ends
  std::size_t after = 0;     // where what follows it begins
};

// Where the string whose text begins at `from` ends. Every other control byte is part of its
// text. Where the locale has C1 controls, ST is also the C1 byte 0x9C; in UTF-8 the text is read
// a character at a time, so that a 0x9C inside a character (ќ is D1 9C) is that character's.
StringEnd FindStringEnd(Bytes input, std::size_t from, const KeyMap& map) {
  for (std::size_t at = from; at < input.size(); ++at) {
    const std::uint8_t byte = input[at];
    if (byte == kBell) return {StringEnd::kTerminated, at, at + 1};
    if (Cancels(byte)) return {StringEnd::kCancelled, at, at + 1};
    if (byte == pc_key::kEsc) {
      if (at + 1 == input.size()) return {StringEnd::kEscLast, at, at};
      if (input[at + 1] == '\\') return {StringEnd::kTerminated, at, at + 2};
      return {StringEnd::kBroken, at, at};
    }
    if (byte < 0x80) continue;
    const Bytes rest = input.subspan(at);
    if (const auto c1 = C1At(rest, map)) {
      if (c1->kind == '\\') return {StringEnd::kTerminated, at, at + c1->size};
      at += c1->size - 1;
    } else if (!map.Charset()) {
      const Character character = ReadUtf8(rest);
      // A character cut short by the end of the bytes is read again once they have come.
      if (character.status == CharacterStatus::kUnfinished) return {StringEnd::kNotYet, at, at};
      at += character.size - 1;
    }
  }
  return {StringEnd::kNotYet, input.size(), input.size()};
}

// A string that ends at `end` without its terminator: with nothing in it, the introducer was the
// Alt key it is on its own.
DecodeResult StringCutShort(Bytes input, Introducer introducer, std::size_t end,
                            const KeyMap& map) {
  if (end == introducer.size && !introducer.eight_bit) {
    return DecodeAltCharacter(input.first(end), map, false);
  }
  return Dropped(end);
}

// A whole string whose text ends at `end` and whose terminator at `after`: an answer the program
// waits for, or dropped.
DecodeResult StringRead(Bytes input, Introducer introducer, std::size_t end, std::size_t after,
                        AnswerKinds awaited) {
  const Bytes text = input.subspan(introducer.size, end - introducer.size);
  if (const auto answer = TerminalStringAnswer(introducer.kind, text);
      answer && awaited.Has(answer->kind)) {
    return Answered(*answer, after);
  }
  return Dropped(after);
}

// OSC, DCS, APC, PM and SOS (Esc ] P _ ^ X): replies and reports that end at BEL or ST (Esc \).
// CAN and SUB cancel one. Any other Esc ends one unread, and so does a pause of one Esc timer,
// so that no key after a broken string is swallowed. One longer than kLongestTerminalString is
// dropped up to its end (SkipLongRest).
DecodeResult DecodeTerminalString(Bytes input, Introducer introducer, const KeyMap& map,
                                  bool more_may_follow, AnswerKinds awaited) {
  const Bytes scanned = input.first(std::min(input.size(), kLongestTerminalString));
  const bool may_wait = more_may_follow && input.size() < kLongestTerminalString;
  const StringEnd end = FindStringEnd(scanned, introducer.size, map);
  switch (end.kind) {
    case StringEnd::kTerminated:
      return StringRead(input, introducer, end.text_end, end.after, awaited);
    case StringEnd::kCancelled:
      return Dropped(end.after);
    case StringEnd::kBroken:
      return StringCutShort(input, introducer, end.text_end, map);
    case StringEnd::kEscLast:
      if (scanned.size() < input.size()) break;  // the byte after it has come
      return Unfinished(may_wait, StringCutShort(input, introducer, end.text_end, map));
    case StringEnd::kNotYet:
      break;
  }
  if (scanned.size() == kLongestTerminalString) {
    return {DecodeOutcome::kLongString, std::max(end.text_end, introducer.size), {}};
  }
  return Unfinished(may_wait, StringCutShort(input, introducer, scanned.size(), map));
}

// A C1 control's sequence or string, read as its seven-bit form is; the other C1 controls are
// no keys.
DecodeResult DecodeC1(Bytes input, Introducer introducer, const KeyMap& map, bool more_may_follow,
                      AnswerKinds awaited) {
  if (introducer.kind == '[') return DecodeCsi(input, introducer, map, more_may_follow, awaited);
  if (introducer.kind == 'O') return DecodeSs3(input, introducer, more_may_follow);
  if (IsStringIntroducer(introducer.kind)) {
    return DecodeTerminalString(input, introducer, map, more_may_follow, awaited);
  }
  return Dropped(introducer.size);
}

// The built-in reading of input that starts with Esc and a second byte.
DecodeResult DecodeStandardEscape(Bytes input, const KeyMap& map, bool more_may_follow,
                                  AnswerKinds awaited) {
  const Introducer introducer = {input[1], 2, false};
  if (IsStringIntroducer(input[1])) {
    return DecodeTerminalString(input, introducer, map, more_may_follow, awaited);
  }
  switch (input[1]) {
    case '[':
      return DecodeCsi(input, introducer, map, more_may_follow, awaited);
    case 'O':
      return DecodeSs3(input, introducer, more_may_follow);
    case pc_key::kEsc:  // the first Esc was pressed alone
      return KeyResult(VariantsOf(NamedKey::kEsc).plain, 1);
    default:
      return DecodeAltCharacter(input, map, more_may_follow);
  }
}

struct TableMatch {
  const KeyMap::Entry* longest = nullptr;  // the longest entry that the input starts with
  bool longer_possible = false;            // the input is the start of a longer entry
};

TableMatch MatchEntries(Bytes input, const KeyMap& map) {
  TableMatch match;
  for (const KeyMap::Entry& entry : map.Entries()) {
    const std::size_t common = std::min(entry.bytes.size(), input.size());
    if (std::memcmp(entry.bytes.data(), input.data(), common) != 0) continue;
    if (entry.bytes.size() > input.size()) {
      match.longer_possible = true;
    } else if (match.longest == nullptr || entry.bytes.size() > match.longest->bytes.size()) {
      match.longest = &entry;
    }
  }
  return match;
}

DecodeResult DecodeEscape(Bytes input, const KeyMap& map, bool more_may_follow,
                          AnswerKinds awaited) {
  if (input.size() == 1) {
    return Unfinished(more_may_follow, KeyResult(VariantsOf(NamedKey::kEsc).plain, 1));
  }
  const TableMatch match = MatchEntries(input, map);
  // Both readings are weighed as if more may follow, so that the Esc timer only decides how long
  // to wait, never which reading wins, and no key is taken while a longer one may still come.
  const DecodeResult standard = DecodeStandardEscape(input, map, true, awaited);
  if (more_may_follow && (match.longer_possible || standard.outcome == DecodeOutcome::kNeedMore)) {
    return NeedMore();
  }
  if (match.longest != nullptr && (standard.outcome == DecodeOutcome::kNeedMore ||
                                   standard.consumed <= match.longest->bytes.size())) {
    return KeyResult(match.longest->key, match.longest->bytes.size());
  }
  if (standard.outcome == DecodeOutcome::kNeedMore) {
    return DecodeStandardEscape(input, map, false, awaited);
  }
  return standard;
}

// ---- Pasted text

// Every escape sequence is read whole and dropped, the paste's end mark alone acting; control
// bytes other than the line ends and Tab are dropped. An Esc before a byte that cannot go on an
// escape sequence (a control byte, a character beyond ASCII) is dropped alone.
DecodeResult DecodePasted(Bytes input, const KeyMap& map, bool more_may_follow) {
  const PcKey enter = VariantsOf(NamedKey::kEnter).plain;
  if (const auto c1 = C1At(input, map)) {
    const DecodeResult sequence = DecodeC1(input, *c1, map, more_may_follow, {});
    if (sequence.outcome == DecodeOutcome::kKey || sequence.outcome == DecodeOutcome::kPasteStart) {
      return Dropped(sequence.consumed);
    }
    return sequence;
  }
  switch (input[0]) {
    case pc_key::kEsc: {
      if (input.size() > 1 && (input[1] < 0x20 || input[1] > 0x7E)) return Dropped(1);
      const DecodeResult escape = DecodeEscape(input, map, more_may_follow, {});
      if (escape.outcome == DecodeOutcome::kKey || escape.outcome == DecodeOutcome::kPasteStart) {
        return Dropped(escape.consumed);
      }
      return escape;
    }
    case '\r':  // CR LF is one line end
      if (input.size() == 1) return Unfinished(more_may_follow, KeyResult(enter, 1));
      return KeyResult(enter, input[1] == '\n' ? 2 : 1);
    case '\n':
      return KeyResult(enter, 1);
    case '\t':
      return KeyResult(VariantsOf(NamedKey::kTab).plain, 1);
    default:
      break;
  }
  if (input[0] < 0x20 || input[0] == 0x7F) return Dropped(1);
  return DecodeCharacter(input, map, more_may_follow, InputMode::kPasted);
}

}  // namespace

DecodeResult DecodeKey(std::span<const std::uint8_t> input, const KeyMap& map, bool more_may_follow,
                       InputMode mode, AnswerKinds awaited) {
  if (input.empty()) return NeedMore();
  if (mode == InputMode::kPasted) return DecodePasted(input, map, more_may_follow);
  const std::uint8_t first = input[0];
  if (first == pc_key::kEsc) return DecodeEscape(input, map, more_may_follow, awaited);
  if (const auto c1 = C1At(input, map)) return DecodeC1(input, *c1, map, more_may_follow, awaited);
  if (first < 0x20 || first == 0x7F) return KeyOrDropped(KeyOfControlByte(first), 1);
  return DecodeCharacter(input, map, more_may_follow, InputMode::kTyped);
}

bool BeginsCharacter(std::span<const std::uint8_t> input, const KeyMap& map) {
  const Bytes character = !input.empty() && input[0] == pc_key::kEsc ? input.subspan(1) : input;
  return !character.empty() && ReadCharacter(character, map).status == CharacterStatus::kUnfinished;
}

LongRest SkipLongRest(DecodeOutcome outcome, std::span<const std::uint8_t> input, const KeyMap& map,
                      bool more_may_follow) {
  if (outcome == DecodeOutcome::kLongSequence) {
    for (std::size_t at = 0; at < input.size(); ++at) {
      const std::uint8_t byte = input[at];
      if (IsFinalByte(byte)) return {at + 1, true};
      if (!IsParameterByte(byte) && !IsIntermediateByte(byte)) {
        return {Cancels(byte) ? at + 1 : at, true};
      }
    }
    return {input.size(), false};
  }
  const StringEnd end = FindStringEnd(input, 0, map);
  switch (end.kind) {
    case StringEnd::kTerminated:
    case StringEnd::kCancelled:
      return {end.after, true};
    case StringEnd::kBroken:
      return {end.text_end, true};
    case StringEnd::kEscLast:
      return {end.text_end, !more_may_follow};
    case StringEnd::kNotYet:
      break;
  }
  return {end.text_end, false};
}

std::size_t SignalFreeSpan(std::span<const std::uint8_t> input, const KeyMap& map) {
  if (input.empty()) return 0;
  std::optional<Introducer> introducer = C1At(input, map);
  if (!introducer && input[0] == pc_key::kEsc && input.size() > 1)
    introducer = {input[1], 2, false};
  if (!introducer) {
    // In UTF-8 a character's bytes are its own: a 0x9D inside one begins no OSC.
    if (input[0] < 0x80 || map.Charset()) return 0;
    return std::max<std::size_t>(ReadUtf8(input).size, 1);
  }
  if (Cancels(introducer->kind)) return 2;  // Esc CAN, Esc SUB
  if (IsStringIntroducer(introducer->kind)) {
    const StringEnd end = FindStringEnd(input, introducer->size, map);
    return end.kind == StringEnd::kTerminated || end.kind == StringEnd::kCancelled ? end.after
                                                                                   : end.text_end;
  }
  if (introducer->kind == '[' || introducer->kind == 'O') {
    std::size_t at = introducer->size;
    while (at < input.size() && (IsParameterByte(input[at]) || IsIntermediateByte(input[at]))) {
      ++at;
    }
    if (at < input.size() && Cancels(input[at])) return at + 1;
  }
  return introducer->eight_bit ? introducer->size : 0;
}

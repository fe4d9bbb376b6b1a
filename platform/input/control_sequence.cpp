// SPDX-License-Identifier: MIT
#include "input/control_sequence.h"

#include <algorithm>

namespace {

// Finds where a control sequence ends and splits it into its parts, in two steps. FrameSequence
// comes first and measures the sequence at the front of the bytes. ParseSequence then needs
// exactly those bytes, at least one, because it takes the last as the final byte unchecked. It
// reports no failure: surplus numbers are dropped, and bytes out of order only clear well_formed,
// which Is requires.
constexpr bool IsPrivateMarker(std::uint8_t byte) { return byte >= 0x3C && byte <= 0x3F; }

// `subparameter` 0 is the parameter itself, 1 its first sub-parameter, and so on.
void AddDigit(ControlSequence& parsed, std::size_t subparameter, std::uint8_t digit) {
  if (parsed.count > ControlSequence::kMaxParameters ||
      subparameter > ControlSequence::kMaxSubparameters) {
    return;
  }
  // The caller has raised count to at least 1 by now; at 0 this would wrap.
  const std::size_t index = parsed.count - 1;
  unsigned& value =
      subparameter == 0 ? parsed.parameters[index] : parsed.subparameters[index][subparameter - 1];
  // Clamping after each digit keeps the next step within 99,999,999, so a long run of digits can't
  // overflow.
  value = std::min(value * 10 + (digit - '0'), ControlSequence::kLargestParameter);
}

void AddIntermediate(ControlSequence& parsed, std::uint8_t byte) {
  if (parsed.intermediate_count == ControlSequence::kMaxIntermediates) {
    parsed.well_formed = false;
    return;
  }
  parsed.intermediates[parsed.intermediate_count++] = byte;
}

}  // namespace

SequenceFrame FrameSequence(std::span<const std::uint8_t> body, FramingRules rules) {
  unsigned number = 0;
  bool digits_only = true;
  for (std::size_t at = 0; at < body.size(); ++at) {
    const std::uint8_t byte = body[at];
    if (IsFinalByte(byte)) return {Framing::kComplete, at + 1};
    if (byte == '$' && rules.dollar_may_end && digits_only && number >= 2) {
      return {Framing::kComplete, at + 1};
    }
    if (!IsParameterByte(byte) && !IsIntermediateByte(byte)) return {Framing::kBroken, at};
    digits_only = digits_only && byte >= '0' && byte <= '9';
    // Only "2 or more" matters, so the value is held at 100: "2$" ends at size 2, while "1$" and
    // "$" read on.
    if (digits_only) number = std::min(number * 10 + (byte - '0'), 100u);
  }
  return {Framing::kUnfinished, body.size()};
}

ControlSequence ParseSequence(std::span<const std::uint8_t> sequence) {
  ControlSequence parsed;
  parsed.final = sequence.back();
  std::span<const std::uint8_t> body = sequence.first(sequence.size() - 1);
  if (!body.empty() && IsPrivateMarker(body[0])) {
    parsed.private_marker = body[0];
    body = body.subspan(1);
  }
  std::size_t subparameter = 0;
  for (const std::uint8_t byte : body) {
    if (IsIntermediateByte(byte)) {
      AddIntermediate(parsed, byte);
      continue;
    }
    // Parameters come before the intermediates, and a marker before both.
    if (parsed.intermediate_count > 0 || IsPrivateMarker(byte)) parsed.well_formed = false;
    // No parameter bytes leave count at 0, but a separator implies an empty parameter before it:
    // ";5" gives count 2, values 0 and 5.
    if (parsed.count == 0) parsed.count = 1;
    if (byte == ';') {
      ++parsed.count;
      subparameter = 0;
    } else if (byte == ':') {
      ++subparameter;
    } else if (byte >= '0' && byte <= '9') {
      AddDigit(parsed, subparameter, byte);
    }
  }
  return parsed;
}

bool ControlSequence::Is(std::uint8_t marker, std::uint8_t intermediate,
                         std::uint8_t final_byte) const {
  const bool intermediates_match =
      intermediate == 0 ? intermediate_count == 0
                        : intermediate_count == 1 && intermediates[0] == intermediate;
  return well_formed && private_marker == marker && intermediates_match && final == final_byte;
}

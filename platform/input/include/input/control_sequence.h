// SPDX-License-Identifier: MIT
// Control sequences as the terminal sends them (what follows Esc [ or Esc O, and the control
// functions inside a DCS): where one ends, and its parts, read once for keys and answers alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

enum class Framing : std::uint8_t {
  kComplete,    // `size` bytes, the final byte last, make the sequence
  kUnfinished,  // every byte may go on a sequence, and its end has not come
  kBroken,      // the byte at `size` belongs to no sequence: the bytes before it were none
};

struct SequenceFrame {
  Framing framing = Framing::kUnfinished;
  std::size_t size = 0;
};

// The byte classes of a control sequence: parameters, intermediates, then one final byte.
constexpr bool IsParameterByte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
constexpr bool IsIntermediateByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
constexpr bool IsFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// How the end of a sequence is found.
struct FramingRules {
  // rxvt ends its Shift-modified keys with '$' (Esc [ 2 $), which is otherwise an intermediate
  // byte (Esc [ ? 12 ; 2 $ y): it is the final byte after one number of rxvt's keys (2 and up)
  // alone, and an intermediate after anything else (Esc [ $ y, Esc [ 1 $ y, Esc [ 4 ; 2 $ y).
  bool dollar_may_end = false;
};

// Where the sequence at the front of `body` ends: parameter bytes, intermediate bytes, then a
// final byte.
SequenceFrame FrameSequence(std::span<const std::uint8_t> body, FramingRules rules);

struct ControlSequence {
  static constexpr std::size_t kMaxParameters = 16;
  static constexpr std::size_t kMaxIntermediates = 2;
  // Sub-parameters kept after each parameter's ':' (a key report's alternate keys, its event
  // type); any more are read over.
  static constexpr std::size_t kMaxSubparameters = 2;
  // Every number a terminal sends is smaller; a longer one is held at this.
  static constexpr unsigned kLargestParameter = 9'999'999;

  std::uint8_t private_marker = 0;  // '<', '=', '>' or '?' before the parameters; 0 for none
  std::array<unsigned, kMaxParameters> parameters{};
  std::size_t count = 0;  // parameters given, an empty one being 0; past kMaxParameters unkept
  // After each parameter, its sub-parameters in order, an empty or absent one being 0.
  std::array<std::array<unsigned, kMaxSubparameters>, kMaxParameters> subparameters{};
  std::array<std::uint8_t, kMaxIntermediates> intermediates{};
  std::size_t intermediate_count = 0;
  std::uint8_t final = 0;
  // False when the bytes are out of their order (a parameter after an intermediate, a marker
  // after a parameter) or there are more intermediates than any sequence has.
  bool well_formed = true;

  unsigned operator[](std::size_t index) const {
    return index < count && index < kMaxParameters ? parameters[index] : 0;
  }
  // The sub-parameter `sub` (0 the first after ':') of the parameter at `index`.
  unsigned Sub(std::size_t index, std::size_t sub) const {
    return index < count && index < kMaxParameters && sub < kMaxSubparameters
               ? subparameters[index][sub]
               : 0;
  }
  // Digits and separators only: what every key's sequence is.
  bool Plain() const { return well_formed && private_marker == 0 && intermediate_count == 0; }
  // Well formed, with this marker and this one intermediate byte (0: none).
  bool Is(std::uint8_t marker, std::uint8_t intermediate, std::uint8_t final_byte) const;
};

// The parts of a framed sequence (`sequence` ends in its final byte). Parameters are decimal
// numbers split by ';', each with its sub-parameters after ':'.
ControlSequence ParseSequence(std::span<const std::uint8_t> sequence);

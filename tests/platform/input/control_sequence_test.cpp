// SPDX-License-Identifier: MIT
// The control sequences that answers and keys are made of, framed and parsed once for both.
#include "input/control_sequence.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/bytes.h"

namespace {

// Runs each sequence body through FrameSequence, which must find its end at the last byte, and
// then through ParseSequence, which splits it into marker, parameters, sub-parameters,
// intermediates and final byte. Malformed bodies must frame whole too, and still give their marker
// and final byte.
TEST(ControlSequence, PartsAreReadInTheirPlaces) {
  struct Case {
    std::string_view body;  // after Esc [
    // 0 where the body has no marker, or has one out of place as in "1?c".
    std::uint8_t marker;
    std::vector<unsigned> parameters;
    std::string_view intermediates;
    bool well_formed;
    // The first two sub-parameters of the first two parameters, 0 where absent.
    std::array<std::array<unsigned, 2>, 2> subparameters = {};
  };
  // An empty place reads as 0 and keeps its position: ";5~" gives 0 and 5, and "1089::99" has
  // sub-parameters 0 and 99. Numbers too large stop at kLargestParameter. The last three are
  // malformed: a digit after an intermediate, a marker after a parameter, and three intermediates.
  const Case cases[] = {
      {"?12;2$y", '?', {12, 2}, "$", true},
      {"1;5A", 0, {1, 5}, "", true},
      {";5~", 0, {0, 5}, "", true},
      {"97:65;2u", 0, {97, 2}, "", true, {{{65, 0}, {0, 0}}}},
      {"1089::99;5u", 0, {1089, 5}, "", true, {{{0, 99}, {0, 0}}}},
      {"97:65:97;6:2;65u", 0, {97, 6, 65}, "", true, {{{65, 97}, {2, 0}}}},
      {"1:2:3:4:5;6u", 0, {1, 6}, "", true, {{{2, 3}, {0, 0}}}},
      {"5:99999999999u", 0, {5}, "", true, {{{ControlSequence::kLargestParameter, 0}, {0, 0}}}},
      {">0q", '>', {0}, "", true},
      {"$y", 0, {}, "$", true},
      {"99999999999R", 0, {ControlSequence::kLargestParameter}, "", true},
      {"1$2y", 0, {}, "", false},
      {"1?c", 0, {}, "", false},
      {"1 !$q", 0, {}, "", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.body);
    const SequenceFrame frame = FrameSequence(AsBytes(test.body), {});
    ASSERT_EQ(frame.framing, Framing::kComplete);
    ASSERT_EQ(frame.size, test.body.size());
    const ControlSequence sequence = ParseSequence(AsBytes(test.body));
    EXPECT_EQ(sequence.private_marker, test.marker);
    EXPECT_EQ(sequence.well_formed, test.well_formed);
    // For a malformed sequence the test asks nothing of the parameters and intermediates.
    if (test.well_formed) {
      EXPECT_EQ(sequence.count, test.parameters.size());
      for (std::size_t index = 0; index < test.parameters.size(); ++index) {
        EXPECT_EQ(sequence[index], test.parameters[index]) << index;
      }
      // The count bounds the view, so the stored bytes need no terminating NUL.
      EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(sequence.intermediates.data()),
                                 sequence.intermediate_count),
                test.intermediates);
      // Reads both places even where the body has fewer parameters, as in "5:99999999999u": an
      // absent one must read as 0.
      for (std::size_t index = 0; index < 2; ++index) {
        for (std::size_t sub = 0; sub < 2; ++sub) {
          EXPECT_EQ(sequence.Sub(index, sub), test.subparameters[index][sub])
              << index << ":" << sub;
        }
      }
    }
    EXPECT_EQ(sequence.final, test.body.back());
  }
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "terminal/description/terminfo_params.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>

// Every allocation this test program makes is counted, so that a test can show a path that
// makes none.
namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

namespace {

TEST(ExpandCapability, EvaluatesTheParameterLanguage) {
  struct Case {
    const char* capability;
    std::initializer_list<int> params;
    const char* expanded;
  };
  const char* const setaf = "\\E[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  for (const Case& test : {
           Case{"\x1b[%i%p1%d;%p2%dH", {8, 27}, "\x1b[9;28H"},
           Case{"\x1b[%i%p1%d;%p2%dH$<5>", {0, 0}, "\x1b[1;1H"},  // vt100's cup: no padding
           Case{setaf, {3}, "\\E[33m"}, Case{setaf, {11}, "\\E[93m"},
           Case{setaf, {200}, "\\E[38;5;200m"}, Case{"%p1%c%p2%{32}%+%c", {65, 1}, "A!"},
           Case{"%p1%02d|%p1%x|%p1%:-4d|", {7}, "07|7|7   |"},
           Case{"%?%p1%p2%=%tsame%eother%;", {4, 4}, "same"}, Case{"%p1%Pa%ga%ga%*%d", {6}, "36"},
           Case{"100%%", {}, "100%"},
           // Only flags, width and precision reach printf: the rest ends the string.
           Case{"a%p1%3*db", {7}, "a"}, Case{"a%p1%3ldb", {7}, "a"}, Case{"a%p1%3nd", {7}, "a"},
           Case{"a%p1%:*db", {7}, "a"},
           Case{"%{99999999999}%d", {}, "999999999"},  // a constant too long for an int
       }) {
    SCOPED_TRACE(test.capability);
    EXPECT_EQ(ExpandCapability(test.capability, test.params), test.expanded);
  }
}

// A description is data from TERM and TERMINFO: whatever it holds, the evaluation ends, quickly,
// with defined arithmetic and numbers no wider than a terminal needs.
TEST(ExpandCapability, IsTotalOverAnyDescription) {
  struct Case {
    const char* capability;
    std::initializer_list<int> params;
    const char* expanded;
  };
  const std::string wide = std::string(255, ' ') + "7";
  const std::string precise = std::string(255, '0') + "7";
  std::string deep;
  for (int number = 1; number <= 21; ++number) deep += "%{" + std::to_string(number) + "}";
  deep += "%d";
  for (const Case& test : {
           // Products and sums saturate at the ends of int.
           Case{"%{65536}%{32768}%*%d", {}, "2147483647"},
           Case{"%{0}%{65536}%{32768}%*%-%d", {}, "-2147483647"},
           Case{"%p1%p2%+%d|%p1%{0}%p2%-%+%d", {INT_MAX, INT_MAX}, "2147483647|0"},
           // INT_MIN / -1 and INT_MIN % -1, and both by zero.
           Case{"%{0}%{65536}%{32768}%*%-%{1}%-%{0}%{1}%-%/%d", {}, "2147483647"},
           Case{"%p1%{0}%{1}%-%m%d|%p1%{0}%/%d|%p1%{0}%m%d", {INT_MIN}, "0|0|0"},
           Case{"%i%p1%d", {INT_MAX, INT_MAX}, "2147483647"},
           // Widths and precisions stop at 256.
           Case{"%p1%99999999d", {7}, wide.c_str()},
           Case{"%p1%.9999999d", {7}, precise.c_str()},
           // Bytes above 0x7F are no digits of a constant.
           Case{"%{\x80\xff"
                "9}%d",
                {},
                "9"},
           Case{"%{9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9}%d", {}, "9"},
           // Every flag: '#', blank, and '-' and '+' after ':'.
           Case{"%p1%#x|%p1%#o|%p1% 3d|%p1%:+d|%p1%:-3d|", {8}, "0x8|010|  8|+8|8  |"},
           Case{"%p1%# 5x|%p1%:+ d", {255}, " 0xff|+255"},
           Case{"%p1%x", {-1}, "ffffffff"},
           // The stack holds 20 numbers, as terminfo's does; the 21st push is lost.
           Case{deep.c_str(), {}, "20"},
       }) {
    SCOPED_TRACE(test.capability);
    EXPECT_EQ(ExpandCapability(test.capability, test.params), test.expanded);
  }
}

// The renderer expands a cursor motion or a colour several times for each cell it moves to.
TEST(ExpandCapability, ACursorMoveOrAColourAllocatesNothing) {
  const char* const cup = "\x1b[%i%p1%d;%p2%dH";
  const char* const setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  std::size_t before = allocations;
  EXPECT_EQ(ExpandCapability(cup, {24, 79}), "\x1b[25;80H");
  EXPECT_EQ(ExpandCapability(setaf, {196}), "\x1b[38;5;196m");
  EXPECT_EQ(ExpandCapability("\x1b[%p1%dC", {1}), "\x1b[1C");
  EXPECT_EQ(allocations - before, 0U);
  // The count is real: a result too long to be held in place is allocated.
  before = allocations;
  EXPECT_EQ(ExpandCapability("%p1%40d", {7}).size(), 40U);
  EXPECT_GT(allocations - before, 0U);
}

}  // namespace

// SPDX-License-Identifier: MIT
// What the signal handlers cost while no signal comes.
#include "terminal/session/terminal_signals.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The pathname of the mapping that holds `address` ("" for an anonymous one), or "?" for none.
std::string MappingOf(const void* address) {
  const auto wanted = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    fields >> std::hex >> start >> dash >> end;
    if (wanted < start || wanted >= end) continue;
    std::string permissions, offset, device, inode, path;
    fields >> permissions >> offset >> device >> inode >> path;
    return path;
  }
  return "?";
}

// The fatal signals' stack is a mapping of its own, no page of which is in memory until a
// signal runs on it: the program's own data pages would be read in and kept with the rest.
TEST(TerminalSignals, FatalSignalsStackCostsNothingUntilUsed) {
  ASSERT_TRUE(InstallTerminalSignals());
  stack_t stack{};
  ASSERT_EQ(sigaltstack(nullptr, &stack), 0);
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto bottom = reinterpret_cast<std::uintptr_t>(stack.ss_sp);
  char* const first_page = static_cast<char*>(stack.ss_sp) - bottom % page;
  const std::size_t pages = (bottom % page + stack.ss_size + page - 1) / page;
  std::vector<unsigned char> resident(pages);
  const int checked = mincore(first_page, pages * page, resident.data());
  const std::string mapping = MappingOf(stack.ss_sp);
  RemoveTerminalSignals();

  EXPECT_GE(stack.ss_size, std::size_t{64} * 1024);
  EXPECT_EQ(mapping, "");
  ASSERT_EQ(checked, 0);
  std::size_t in_memory = 0;
  for (const unsigned char flags : resident) in_memory += flags & 1;
  EXPECT_EQ(in_memory, 0u) << "of " << pages << " pages";
}

}  // namespace

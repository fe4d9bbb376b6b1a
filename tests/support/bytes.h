// SPDX-License-Identifier: MIT
// Text as the bytes the input side reads from the terminal.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// SPDX-License-Identifier: MIT
// The system's one string type: a length byte and up to N single-byte characters.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <std::size_t N>
struct CountedString {
  static_assert(N <= 255, "a length byte counts at most 255 characters");
  static constexpr std::size_t kCapacity = N;

  std::uint8_t length = 0;
  std::array<std::uint8_t, N> chars{};

  constexpr CountedString() = default;

  // Assignment from any other capacity keeps the first N characters. A length byte that
  // claims more than its own capacity (possible in a damaged data file) is cut to it.
  template <std::size_t M>
  constexpr CountedString(const CountedString<M>& other) {  // NOLINT(google-explicit-constructor)
    const std::size_t count = std::min({std::size_t{other.length}, M, N});
    std::copy_n(other.chars.begin(), count, chars.begin());
    length = static_cast<std::uint8_t>(count);
  }

  // Assigning from another capacity sets the length and the characters it keeps, and leaves
  // the bytes after them as they were.
  template <std::size_t M>
  constexpr CountedString& operator=(const CountedString<M>& other) {
    const std::size_t count = std::min({std::size_t{other.length}, M, N});
    std::copy_n(other.chars.begin(), count, chars.begin());
    length = static_cast<std::uint8_t>(count);
    return *this;
  }

  static constexpr CountedString FromBytes(std::string_view bytes) {
    CountedString result;
    const std::size_t count = std::min(bytes.size(), N);
    for (std::size_t i = 0; i < count; ++i) result.chars[i] = static_cast<std::uint8_t>(bytes[i]);
    result.length = static_cast<std::uint8_t>(count);
    return result;
  }

  constexpr std::size_t size() const { return std::min(std::size_t{length}, N); }
  constexpr bool empty() const { return size() == 0; }
  // Characters are numbered from 1, as the algorithms that use them count.
  constexpr std::uint8_t At(std::size_t position) const { return chars[position - 1]; }
  constexpr std::uint8_t& At(std::size_t position) { return chars[position - 1]; }

  constexpr const std::uint8_t* begin() const { return chars.data(); }
  constexpr const std::uint8_t* end() const { return chars.data() + size(); }

  std::string_view View() const { return {reinterpret_cast<const char*>(chars.data()), size()}; }

  // Appending stops silently at the capacity.
  constexpr void Append(std::uint8_t character) {
    if (size() < N) chars[length++] = character;
  }
  template <std::size_t M>
  constexpr void Append(const CountedString<M>& tail) {
    for (std::uint8_t character : tail) Append(character);
  }

  constexpr void Insert(std::size_t position, std::uint8_t character) {
    if (size() >= N || position < 1 || position > size() + 1) return;
    for (std::size_t i = size(); i >= position; --i) chars[i] = chars[i - 1];
    chars[position - 1] = character;
    ++length;
  }
  constexpr void Delete(std::size_t position) {
    if (position < 1 || position > size()) return;
    for (std::size_t i = position; i < size(); ++i) chars[i - 1] = chars[i];
    --length;
  }
  constexpr void Truncate(std::size_t count) {
    if (count < size()) length = static_cast<std::uint8_t>(count);
  }
  constexpr void Clear() { length = 0; }

  template <std::size_t M>
  constexpr bool operator==(const CountedString<M>& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }
};

using String255 = CountedString<255>;

template <std::size_t M, std::size_t N>
constexpr String255 operator+(const CountedString<M>& head, const CountedString<N>& tail) {
  String255 joined = head;
  joined.Append(tail);
  return joined;
}

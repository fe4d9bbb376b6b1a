// A small ring of PC key bytes: ordinary keys as their byte, extended keys as 0 and a scan code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 256;

  bool Empty() const { return count_ == 0; }
  std::size_t Size() const { return count_; }
  std::size_t Room() const { return kCapacity - count_; }

  // A key that does not fit whole is dropped whole, so no scan code arrives without its 0.
  bool PushOrdinary(std::uint8_t code) {
    if (code == 0 || Room() < 1) return false;
    Put(code);
    return true;
  }
  bool PushExtended(std::uint8_t scan_code) {
    if (Room() < 2) return false;
    Put(0);
    Put(scan_code);
    return true;
  }

  std::uint8_t Pop() {
    const std::uint8_t byte = bytes_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return byte;
  }
  void Clear() { head_ = count_ = 0; }

 private:
  void Put(std::uint8_t byte) {
    bytes_[(head_ + count_) % kCapacity] = byte;
    ++count_;
  }

  std::array<std::uint8_t, kCapacity> bytes_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

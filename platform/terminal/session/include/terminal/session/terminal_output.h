// SPDX-License-Identifier: MIT
// Bytes on their way to the terminal, never waited for: what the terminal has not taken yet
// stays here until poll says it can take more, so that a terminal that stops reading never
// keeps the program from its keys and signals.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

class TerminalOutput {
 public:
  explicit TerminalOutput(int fd) : fd_(fd) {}

  // Queues the bytes and writes what the terminal takes now: an update that finds the queue
  // empty goes out in one write.
  void Send(std::string_view bytes);
  // Send, unless the queue ends with these bytes already: a terminal that is not reading gets
  // them once however often they are asked for.
  void SendUnlessQueued(std::string_view bytes);
  // Writes more of the queue, without waiting.
  void Flush();
  bool Pending() const { return !pending_.empty(); }
  // Whether a newer screen should wait: bytes are queued here, or a serial line's driver still
  // holds some it has not sent (a pty never says, and over SSH the daemon holds them).
  bool Busy() const { return Pending() || LineBacklog() > 0; }
  // How soon to look at the line again while only its driver is busy; none when it is not.
  std::optional<std::chrono::milliseconds> TimeToLook() const;
  int Fd() const { return fd_; }

  // Waits until the queue is written, or until a signal that ends the program arrives; false
  // when it gave up.
  bool Drain();
  // The terminal sends its interrupt character as a byte, so Drain reads the keys from
  // `input_fd` while it waits and hands them to `take`, which raises SIGINT at that character,
  // as the terminal would have.
  using KeyBytesTaker = std::function<void(std::span<const std::uint8_t>)>;
  void WatchKeys(int input_fd, KeyBytesTaker take) {
    input_fd_ = input_fd;
    take_keys_ = std::move(take);
  }
  // Gives up on everything not yet read, including what the tty holds.
  void Discard();
  // Gives up on what the tty has not taken yet.
  void DropUnsent() { pending_.clear(); }

 private:
  void ReadKeysWhileDraining();
  int LineBacklog() const;

  int fd_;
  std::string pending_;
  int input_fd_ = -1;
  KeyBytesTaker take_keys_;
};

// SPDX-License-Identifier: MIT
// Reads, writes, syncs and closes on descriptors by the system's rules, written once: a partial
// transfer goes on, a signal's interruption is tried again, a close a signal cut short has closed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>

// What a file operation does when a signal cuts it short, before it goes on; nothing when null.
using SignalAction = void (*)();

// All of `bytes` from the descriptor's offset; false (errno set) otherwise, and a write that takes
// nothing is ENOSPC.
bool WriteWhole(int descriptor, std::span<const std::uint8_t> bytes,
                SignalAction on_signal = nullptr);
// Up to all of `bytes` from the descriptor's offset, stopping at the end of the file: the count
// read, or -1 (errno set), what came before the failure stored.
ssize_t ReadUpTo(int descriptor, std::span<std::uint8_t> bytes, SignalAction on_signal = nullptr);
// All of `bytes` at `offset` (pread, pwrite), the offset left as it was; false (errno set)
// otherwise, and the end of the file is EIO.
bool ReadWholeAt(int descriptor, std::span<std::uint8_t> bytes, off_t offset);
bool WriteWholeAt(int descriptor, std::span<const std::uint8_t> bytes, off_t offset);

// fsync: 0, or its errno. Devices such as /dev/full cannot be synced; that is no failure of the
// data.
int SyncFailure(int descriptor);
// close: false (errno set) when it failed. One a signal cut short has closed the descriptor all
// the same, and is no failure.
bool CloseWhole(int descriptor);

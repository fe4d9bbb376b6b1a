// SPDX-License-Identifier: MIT
// Preloaded into the program: counts its calls that change files under the working directory
// (a file created, written or cut, linked, renamed, removed, synced), logs each with the file it
// acts on, and stops the program before or after one of them.
//   CRASH_LOG=path      one line per call: "N CALL INODE KIND NAME" (KIND d for a directory, f
//                       otherwise; NAME the path the call names, or "-")
//   CRASH_AT=N          the call at which to act (1 is the first)
//   CRASH_WHEN=before|after
//   CRASH_SIGNAL=KILL|STOP   SIGKILL ends the program there; SIGSTOP stops it until SIGCONT
//   CRASH_NO_TMPFILE=1  O_TMPFILE fails as on a file system without it (EOPNOTSUPP)
//   CRASH_NO_LOCKS=1    record locks fail as on a file system without them (ENOLCK)
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "preload_calls.h"

namespace {

struct CrashState {
  long calls = 0;
};
CrashState Crash;

std::string WorkingDirectory() {
  std::array<char, 4096> path{};
  return ::getcwd(path.data(), path.size()) != nullptr ? std::string(path.data()) : std::string();
}

bool Under(const std::string& path, const std::string& directory) {
  return !directory.empty() && (path == directory || path.starts_with(directory + "/"));
}

bool DescriptorUnderWorkingDirectory(int descriptor) {
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  std::array<char, 4096> target{};
  const ssize_t size = ::readlink(self.c_str(), target.data(), target.size() - 1);
  return size > 0 &&
         Under(std::string(target.data(), static_cast<std::size_t>(size)), WorkingDirectory());
}

// Relative names are in the working directory (the program names no other directory's fd).
bool PathUnderWorkingDirectory(const char* path) {
  if (path == nullptr) return false;
  if (path[0] != '/') return true;
  return Under(path, WorkingDirectory());
}

long Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atol(value) : 0;
}

bool SettingIs(const char* name, const char* wanted) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, wanted) == 0;
}

struct FileIdentity {
  ino_t inode = 0;
  bool directory = false;
};

FileIdentity IdentityOf(const struct stat& status) {
  return {status.st_ino, S_ISDIR(status.st_mode)};
}

FileIdentity OfDescriptor(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 ? IdentityOf(status) : FileIdentity{};
}

FileIdentity OfPath(const char* path, bool follow) {
  struct stat status {};
  const int result = follow ? ::stat(path, &status) : ::lstat(path, &status);
  return result == 0 ? IdentityOf(status) : FileIdentity{};
}

void Log(long number, const char* call, FileIdentity file, const char* name) {
  const char* log = std::getenv("CRASH_LOG");
  if (log == nullptr) return;
  using OpenFunction = int (*)(const char*, int, ...);
  const int descriptor =
      Next<OpenFunction>("open")(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0) return;
  std::array<char, 4300> line{};
  const int size = std::snprintf(line.data(), line.size(), "%ld %s %lu %c %s\n", number, call,
                                 static_cast<unsigned long>(file.inode), file.directory ? 'd' : 'f',
                                 name != nullptr ? name : "-");
  using WriteFunction = ssize_t (*)(int, const void*, std::size_t);
  if (size > 0)
    Next<WriteFunction>("write")(descriptor, line.data(), static_cast<std::size_t>(size));
  ::close(descriptor);
}

void Act() { ::raise(SettingIs("CRASH_SIGNAL", "STOP") ? SIGSTOP : SIGKILL); }

// Counts one call; acts before it where asked. Returns its number.
long Before() {
  const int saved = errno;
  const long number = ++Crash.calls;
  if (number == Setting("CRASH_AT") && !SettingIs("CRASH_WHEN", "after")) Act();
  errno = saved;
  return number;
}

void After(long number, const char* call, FileIdentity file, const char* name) {
  const int saved = errno;
  Log(number, call, file, name);
  if (number == Setting("CRASH_AT") && SettingIs("CRASH_WHEN", "after")) Act();
  errno = saved;
}

bool Creates(int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE || (flags & (O_CREAT | O_TRUNC)) != 0;
}

int OpenAt(int directory, const char* path, int flags, mode_t mode, const char* real) {
  using OpenAtFunction = int (*)(int, const char*, int, ...);
  if ((flags & O_TMPFILE) == O_TMPFILE && SettingIs("CRASH_NO_TMPFILE", "1")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (!Creates(flags) || !PathUnderWorkingDirectory(path)) {
    return Next<OpenAtFunction>(real)(directory, path, flags, mode);
  }
  const long number = Before();
  const int result = Next<OpenAtFunction>(real)(directory, path, flags, mode);
  After(number, "create", result >= 0 ? OfDescriptor(result) : FileIdentity{}, path);
  return result;
}

// A call on a descriptor: counted when the descriptor is a file under the working directory.
template <typename Call>
auto OnDescriptor(int descriptor, const char* name, Call call) {
  if (!DescriptorUnderWorkingDirectory(descriptor)) return call();
  const FileIdentity file = OfDescriptor(descriptor);
  const long number = Before();
  const auto result = call();
  After(number, name, file, nullptr);
  return result;
}

// A call on a path: `subject` is the file it acts on, taken before the call.
template <typename Call>
int OnPath(const char* path, const char* name, FileIdentity subject, const char* named, Call call) {
  if (!PathUnderWorkingDirectory(path)) return call();
  const long number = Before();
  const int result = call();
  After(number, name, subject, named);
  return result;
}

}  // namespace

#include "open_calls.h"

extern "C" {

ssize_t write(int descriptor, const void* bytes, std::size_t count) {
  using WriteFunction = ssize_t (*)(int, const void*, std::size_t);
  return OnDescriptor(descriptor, "write",
                      [&] { return Next<WriteFunction>("write")(descriptor, bytes, count); });
}

ssize_t pwrite(int descriptor, const void* bytes, std::size_t count, off_t offset) {
  using PwriteFunction = ssize_t (*)(int, const void*, std::size_t, off_t);
  return OnDescriptor(descriptor, "write", [&] {
    return Next<PwriteFunction>("pwrite")(descriptor, bytes, count, offset);
  });
}

ssize_t pwrite64(int descriptor, const void* bytes, std::size_t count, off_t offset) {
  return pwrite(descriptor, bytes, count, offset);
}

int ftruncate(int descriptor, off_t length) {
  using TruncateFunction = int (*)(int, off_t);
  return OnDescriptor(descriptor, "cut",
                      [&] { return Next<TruncateFunction>("ftruncate")(descriptor, length); });
}

int ftruncate64(int descriptor, off_t length) { return ftruncate(descriptor, length); }

int fsync(int descriptor) {
  using SyncFunction = int (*)(int);
  return OnDescriptor(descriptor, "sync", [&] { return Next<SyncFunction>("fsync")(descriptor); });
}

int fdatasync(int descriptor) {
  using SyncFunction = int (*)(int);
  return OnDescriptor(descriptor, "sync",
                      [&] { return Next<SyncFunction>("fdatasync")(descriptor); });
}

int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags) {
  using LinkFunction = int (*)(int, const char*, int, const char*, int);
  const FileIdentity subject = OfPath(from, (flags & AT_SYMLINK_FOLLOW) != 0);
  return OnPath(to, "link", subject, to, [&] {
    return Next<LinkFunction>("linkat")(from_directory, from, to_directory, to, flags);
  });
}

int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

int rename(const char* from, const char* to) {
  using RenameFunction = int (*)(const char*, const char*);
  return OnPath(to, "rename", OfPath(from, false), to,
                [&] { return Next<RenameFunction>("rename")(from, to); });
}

int renameat(int from_directory, const char* from, int to_directory, const char* to) {
  using RenameFunction = int (*)(int, const char*, int, const char*);
  return OnPath(to, "rename", OfPath(from, false), to, [&] {
    return Next<RenameFunction>("renameat")(from_directory, from, to_directory, to);
  });
}

// Only the lock commands are refused; every other command goes on with its one argument.
int fcntl(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  const bool locking = command == F_OFD_SETLK || command == F_OFD_SETLKW || command == F_SETLK ||
                       command == F_SETLKW;
  if (locking && SettingIs("CRASH_NO_LOCKS", "1")) {
    errno = ENOLCK;
    return -1;
  }
  using FcntlFunction = int (*)(int, int, ...);
  return Next<FcntlFunction>("fcntl")(descriptor, command, argument);
}

int fcntl64(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return fcntl(descriptor, command, argument);
}

int unlink(const char* path) {
  using UnlinkFunction = int (*)(const char*);
  return OnPath(path, "unlink", OfPath(path, false), path,
                [&] { return Next<UnlinkFunction>("unlink")(path); });
}

// The program removes only names in the working directory; their directory's descriptor names
// none of them.
int unlinkat(int directory, const char* path, int flags) {
  using UnlinkFunction = int (*)(int, const char*, int);
  struct stat status {};
  const FileIdentity subject = ::fstatat(directory, path, &status, AT_SYMLINK_NOFOLLOW) == 0
                                   ? IdentityOf(status)
                                   : FileIdentity{};
  return OnPath(path, "unlink", subject, path,
                [&] { return Next<UnlinkFunction>("unlinkat")(directory, path, flags); });
}

}  // extern "C"

// Owner-only files: the daemon's keys, credentials, committed-path records and log are kept
// readable by this account alone. A file found open to other accounts is narrowed to 0600 and the
// caller is told how long it may have been exposed, so it can say so in the log.
//
// `private` is a C++ keyword, so the module's namespace is `private_files`.
//
// Every operation works through one descriptor opened with O_NOFOLLOW: a symbolic link planted
// where the file should be is never followed, and the mode is changed on the file that was
// inspected, not on whatever the path names a moment later. A file owned by another account is
// never changed (not even when this process could, as root): it is reported as not narrowed.
//
// Thread-safety: the functions keep no state and may be called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "platform/io_error.h"

namespace pelk::private_files {

inline constexpr unsigned kOwnerOnly = 0600;

// The outcome of finding a file that granted something to group or others.
struct Widened {
  std::optional<uint64_t> age;  // whole seconds since the last change; absent when in the future
  unsigned mode = 0;            // permission bits before narrowing (mode & 0777)
  bool narrowed = false;        // the mode is now 0600
};

// Narrows the file at path to 0600 when group or others had any access. Nothing when the file
// cannot be opened or inspected (a link in its place included) or when it was already private.
std::optional<Widened> narrow(const std::string& path);

// The same on an open descriptor (the caller opened it without following links).
std::optional<Widened> narrow_fd(int fd);

// Opens path for appending, creating it 0600 when missing, and narrows it first.
struct AppendLog {
  platform::Fd fd;
  std::optional<Widened> widened;
};
IoResult<AppendLog> append_log(const std::string& path);

// The warning for a widened file; the caller puts its own program prefix in front.
std::string widened_line(std::string_view path, std::string_view what, const Widened& w);

}  // namespace pelk::private_files

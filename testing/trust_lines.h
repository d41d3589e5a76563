// The lines of a test trust file, the one a daemon built to trust test programs reads. Several
// test programs share that file, and ctest runs them at once, so each puts its lines in under a
// lock beside the file, keeps those of the others it is told to keep, and renames the whole into
// place: a program that replaced the file with its own lines alone would leave a daemon another
// program started refusing that program.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/files.h"

namespace pelk::testing {

// The path with its links resolved, as the daemon reads a peer's executable; the path itself when
// it cannot be resolved.
inline std::string realPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// The SHA-256 of the file's bytes, in hex.
inline std::string digestOf(const std::string& path) {
  auto bytes = platform::read_file(path);
  return platform::to_hex(platform::sha256(platform::as_bytes(bytes.ok() ? *bytes : std::string())));
}

// The line listing the program at `path` (its real path) as `identifier`.
inline std::string trustLine(const std::string& identifier, const std::string& path) {
  const std::string real = realPath(path);
  return identifier + " " + digestOf(real) + " " + real;
}

// Puts `lines` into `trustFile` after the lines already there that `keep` keeps. False when the
// file could not be put in place.
inline bool putTrustLines(const std::string& trustFile, const std::function<bool(const std::string& line)>& keep,
                          const std::vector<std::string>& lines) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(trustFile).parent_path(), ignored);
  const int lock = ::open((trustFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) ::close(lock);
    return false;
  }
  std::string text;
  std::istringstream kept(platform::read_file(trustFile).value_or(""));
  for (std::string line; std::getline(kept, line);) {
    if (!line.empty() && keep(line)) text += line + "\n";
  }
  for (const std::string& line : lines) text += line + "\n";
  const std::string temporary = trustFile + "." + std::to_string(::getpid());
  const bool placed =
      platform::replace_file(temporary, text, 0644).ok() && ::rename(temporary.c_str(), trustFile.c_str()) == 0;
  ::close(lock);
  return placed;
}

}  // namespace pelk::testing

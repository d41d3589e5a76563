// The trust file a daemon built to trust this test program reads: that daemon as the daemon, this
// program as the application, each with the SHA-256 of its executable. Several test programs use
// that daemon, and ctest runs them at once, so each adds its own lines and keeps the others'
// (under a lock beside the file, then a rename into place): a program that replaced the file would
// leave a daemon that another program started refusing it.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/crypto.h"
#include "platform/files.h"

namespace pelk::app::account::testing {

inline std::string realPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

inline std::string digestOf(const std::string& path) {
  auto bytes = platform::read_file(path);
  return platform::to_hex(platform::sha256(platform::as_bytes(bytes.ok() ? *bytes : std::string())));
}

// False when the file could not be put in place.
inline bool writeTrustFile(const std::string& daemonPath, const std::string& trustFile) {
  const std::string daemon = realPath(daemonPath);
  const std::string self = realPath("/proc/self/exe");
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(trustFile).parent_path(), ignored);
  const int lock = ::open((trustFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) ::close(lock);
    return false;
  }
  // The lines of other programs stay; this daemon's and this program's are written anew (a rebuild
  // changes their digests).
  std::string text;
  if (auto kept = platform::read_file(trustFile); kept.ok()) {
    std::istringstream lines(*kept);
    for (std::string line; std::getline(lines, line);) {
      const bool ours = line.ends_with(" " + daemon) || line.ends_with(" " + self);
      if (!line.empty() && !ours) text += line + "\n";
    }
  }
  text += "pelkos-daemon " + digestOf(daemon) + " " + daemon + "\ncom.omberlux.pelkos " + digestOf(self) + " " + self +
          "\n";
  const std::string temporary = trustFile + "." + std::to_string(::getpid());
  const bool placed =
      platform::replace_file(temporary, text, 0644).ok() && ::rename(temporary.c_str(), trustFile.c_str()) == 0;
  ::close(lock);
  return placed;
}

}  // namespace pelk::app::account::testing

// The trust file a daemon built to trust this test program reads: that daemon as the daemon, this
// program as the application, each with the SHA-256 of its executable. Every case writes the same
// lines, so a rename into place is all the care two cases at once need.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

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
  const std::string text = "pelkos-daemon " + digestOf(daemon) + " " + daemon + "\ncom.omberlux.pelkos " +
                           digestOf(self) + " " + self + "\n";
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(trustFile).parent_path(), ignored);
  const std::string temporary = trustFile + "." + std::to_string(::getpid());
  if (!platform::replace_file(temporary, text, 0644).ok()) return false;
  return ::rename(temporary.c_str(), trustFile.c_str()) == 0;
}

}  // namespace pelk::app::account::testing

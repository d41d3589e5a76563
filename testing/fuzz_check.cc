/*
 * Ends the process on a broken check, and puts its own file work through the same check, so a
 * failed scratch write stops the run too.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "testing/fuzz.h"

namespace pelk::fuzz {

void check(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

const std::string& scratch_folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelk-fuzz-XXXXXX";
    check(::mkdtemp(pattern.data()) != nullptr, "a scratch folder could not be made");
    // The exit handler captures nothing, so it needs a static; built before the handler is
    // registered, this one is still alive when it runs.
    static std::string made;
    made = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return pattern;
  }();
  return folder;
}

std::string put_scratch_file(std::string_view name, std::span<const uint8_t> bytes) {
  std::string path = scratch_folder() + "/" + std::string(name);
  // Truncating matters when a name is reused: 3 bytes put after 10 leave a 3-byte file, with no
  // old tail.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(fd >= 0, "a scratch file could not be opened");
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    check(n > 0, "a scratch file could not be written");
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return path;
}

}  // namespace pelk::fuzz

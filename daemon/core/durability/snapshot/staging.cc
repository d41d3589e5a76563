#include "daemon/core/durability/snapshot/staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::snapshot {

IoResult<std::array<uint8_t, 8>> random() {
  const char* source = "/dev/urandom";
  PELK_ASSIGN(platform::Fd fd, platform::open_file(source, O_RDONLY));
  std::array<uint8_t, 8> out{};
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err(IoError::last(std::string("reading ") + source));
    }
    if (n == 0) return Err(IoError::other(std::string("reading ") + source + ": it ended before 8 bytes"));
    got += static_cast<size_t>(n);
  }
  return out;
}

IoResult<std::string> make_staging_folder(const std::string& root) {
  PELK_ASSIGN(auto bytes, random());
  std::string path = platform::join(root, std::string(kStagingPrefix) + platform::to_hex(bytes));
  if (::mkdir(path.c_str(), 0700) != 0) return Err(IoError::last("making " + path));
  // mkdir applies the umask, which can only narrow 0700; nothing to widen.
  return path;
}

bool is_staging_name(std::string_view name) {
  return name.size() >= kStagingPrefix.size() && name.substr(0, kStagingPrefix.size()) == kStagingPrefix;
}

void remove_private_copy(const std::string& path, std::string_view label) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory)
    log_line("pelkos: could not remove " + std::string(label) + " at " + path + ": " + ec.message() +
             "; it holds plaintext index metadata");
}

}  // namespace pelk::snapshot

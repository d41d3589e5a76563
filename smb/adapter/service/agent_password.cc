#include "smb/adapter/service/agent_password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/text.h"
#include "platform/unicode.h"
#include "smb/adapter/scratch/private_files.h"
#include "smb/adapter/service/narrow.h"
#include "smb/adapter/service/private_replace.h"

namespace pelk::smb::adapter {
namespace {

constexpr size_t kRandomBytes = 16;
// Far more than any password: a larger file is not one and is replaced.
constexpr size_t kLargestRead = 64 * 1024;

// The file's bytes, or none when it is missing, a link, not a regular file, unreadable or larger
// than any password.
std::optional<std::string> read_password_file(const std::string& path) {
  auto fd = platform::open_nofollow(path, O_RDONLY | O_NONBLOCK);
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd->get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kLargestRead) return std::nullopt;
  }
}

}  // namespace

IoResult<std::string> agent_password(const std::string& path) {
  // The folder (and any missing parent) is 0700 whatever it was or the umask says.
  PELK_TRY(make_private_folders(platform::folder_of(path)));
  if (auto former = narrow(path)) {
    log_line(fmt::format("pelkos-smb: {} was mode 0{:o}, so every account on this Mac could read the share password and "
                         "mount this drive; narrowed to 0600. The password is NOT rotated here: rotating it unmounts "
                         "every live volume. Treat it as disclosed.",
                         path, *former));
  }
  if (auto text = read_password_file(path); text && platform::is_valid_utf8(*text)) {
    const std::string_view trimmed = platform::trim_white_space(*text);
    if (trimmed.size() >= kShortestPassword) return std::string(trimmed);
  }
  std::string fresh = platform::random_hex(kRandomBytes);
  PELK_TRY(replace_private_file(path, fresh));
  return fresh;
}

}  // namespace pelk::smb::adapter

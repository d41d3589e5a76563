#include "smb/adapter/scratch/copy_label.h"

#include <sys/xattr.h>

#include <fmt/format.h>

#include <array>

#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::smb::adapter {
namespace {

constexpr const char* kAttribute = "user.pelk.save";
// A file id (at most 20 digits), a line feed and a name of at most 255 bytes fit.
constexpr size_t kLongest = 512;

}  // namespace

void label_copy(int fd, uint64_t file_id, std::string_view name) {
  const std::string value = fmt::format("{}\n{}", file_id, name);
  if (value.size() > kLongest) return;
  (void)::fsetxattr(fd, kAttribute, value.data(), value.size(), 0);
}

std::optional<CopyLabel> read_copy_label(const std::string& path) {
  std::array<char, kLongest> buffer{};
  const ssize_t n = ::lgetxattr(path.c_str(), kAttribute, buffer.data(), buffer.size());
  if (n <= 0) return std::nullopt;
  const std::string_view value(buffer.data(), static_cast<size_t>(n));
  const size_t cut = value.find('\n');
  if (cut == std::string_view::npos || cut + 1 == value.size()) return std::nullopt;
  const std::optional<uint64_t> id = platform::parse_decimal_u64(value.substr(0, cut));
  const std::string_view name = value.substr(cut + 1);
  if (!id || !platform::is_valid_utf8(name)) return std::nullopt;
  return CopyLabel{*id, std::string(name)};
}

}  // namespace pelk::smb::adapter

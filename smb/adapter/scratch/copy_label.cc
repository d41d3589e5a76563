#include "smb/adapter/scratch/copy_label.h"

#include <sys/xattr.h>

#include <fmt/format.h>

#include <array>

#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::smb::adapter {
namespace {

constexpr const char* kAttribute = "user.pelk.save";
// Present (holding "1") when the copy's open created the file. An attribute of its own, so that a
// label of an earlier build reads as it did.
constexpr const char* kCreatedAttribute = "user.pelk.created";
// Three numbers (at most 20 digits each), their line feeds and a name of at most 255 bytes fit.
constexpr size_t kLongest = 512;

}  // namespace

void label_copy(int fd, const CopyLabel& label) {
  const std::string value = fmt::format("{}\n{}\n{}\n{}", label.file_id, label.base_version, label.parent, label.name);
  if (value.size() > kLongest) return;
  (void)::fsetxattr(fd, kAttribute, value.data(), value.size(), 0);
  if (label.created) (void)::fsetxattr(fd, kCreatedAttribute, "1", 1, 0);
}

std::optional<CopyLabel> read_copy_label(const std::string& path) {
  std::array<char, kLongest> buffer{};
  const ssize_t n = ::lgetxattr(path.c_str(), kAttribute, buffer.data(), buffer.size());
  if (n <= 0) return std::nullopt;
  std::string_view rest(buffer.data(), static_cast<size_t>(n));
  uint64_t numbers[3] = {};
  for (uint64_t& number : numbers) {
    const size_t cut = rest.find('\n');
    if (cut == std::string_view::npos) return std::nullopt;
    const std::optional<uint64_t> read = platform::parse_decimal_u64(rest.substr(0, cut));
    if (!read) return std::nullopt;
    number = *read;
    rest.remove_prefix(cut + 1);
  }
  if (rest.empty() || !platform::is_valid_utf8(rest)) return std::nullopt;
  char created = 0;
  const bool made_here = ::lgetxattr(path.c_str(), kCreatedAttribute, &created, 1) == 1 && created == '1';
  return CopyLabel{numbers[0], numbers[1], numbers[2], std::string(rest), made_here};
}

}  // namespace pelk::smb::adapter

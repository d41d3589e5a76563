#include "smb/protocol/smb_error.h"

#include <cerrno>

#include "platform/text.h"

namespace pelk::smb {
namespace {

struct Row {
  uint32_t status;
  const char* display;
  const char* name;
};

// Indexed by SmbError::Kind, in the order of the enumeration.
constexpr Row kRows[] = {
    {0xC000000F, "not found", "NotFound"},
    {0xC000003A, "path not found", "PathNotFound"},
    {0xC0000022, "access denied", "AccessDenied"},
    {0xC0000035, "exists", "Exists"},
    {0xC0000101, "not empty", "NotEmpty"},
    {0xC00000BA, "is a directory", "IsDirectory"},
    {0xC0000103, "not a directory", "NotADirectory"},
    {0xC0000033, "name too long / invalid", "NameInvalid"},
    {0xC0000043, "sharing violation", "Sharing"},
    {0xC00000BB, "not supported", "NotSupported"},
    {0xC000023D, "offline", "Offline"},
    {0xC000007F, "disk full", "DiskFull"},
    {0xC000009C, "io: ", "Io"},
};
static_assert(sizeof kRows / sizeof kRows[0] == SmbError::Io + 1);

}  // namespace

SmbError SmbError::io(IoKind kind, std::string text) {
  SmbError e(Io);
  e.io_kind_ = kind;
  e.io_text_ = std::move(text);
  return e;
}

SmbError SmbError::io(IoKind kind, std::shared_ptr<const IoDetail> detail) {
  SmbError e = io(kind, detail->text());
  e.detail_ = std::move(detail);
  return e;
}

SmbError SmbError::io(const IoError& e) {
  IoKind kind = IoKind::Other;
  if (e.code == ENOENT) kind = IoKind::NotFound;
  if (e.code == ECONNREFUSED) kind = IoKind::ConnectionRefused;
  if (e.code == ETIMEDOUT) kind = IoKind::TimedOut;
  return io(kind, e.text);
}

uint32_t SmbError::to_nt_status() const { return kRows[kind_].status; }

std::string SmbError::display() const {
  if (kind_ == Io) return std::string(kRows[Io].display) + io_text_;
  return kRows[kind_].display;
}

bool SmbError::operator==(const SmbError& other) const {
  if (kind_ != other.kind_ || io_kind_ != other.io_kind_ || io_text_ != other.io_text_) return false;
  if (!detail_ || !other.detail_) return !detail_ && !other.detail_;
  return detail_->same_as(*other.detail_);
}

std::string SmbError::debug() const {
  if (kind_ == Io) return "Io(" + platform::quoted(io_text_) + ")";
  return kRows[kind_].name;
}

}  // namespace pelk::smb

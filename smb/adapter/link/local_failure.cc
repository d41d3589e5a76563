#include "smb/adapter/link/local_failure.h"

#include <fmt/format.h>

#include "daemon/core/durability/ops/op_id.h"
#include "platform/log.h"

namespace pelk::smb::adapter {

std::string error_text(const SmbError& error) {
  return error.kind() == SmbError::Io ? error.io_text() : error.display();
}

SmbError local_failure(uint8_t op, std::string_view failure_class, const SmbError& error) {
  // The same ids the daemon gives its failed operations: a tag per process over a count.
  const std::string hex = ops::OpId::mint().display();
  const std::string text = error_text(error);
  log_line(fmt::format("pelkos-smb: op {} FAILED [op={} class={}]: {}", op, hex, failure_class, text));
  // The kind stays the failure's own, so a caller can still tell a daemon that is not there (its
  // socket missing or refusing) from one that answered badly.
  const SmbError::IoKind kind = error.kind() == SmbError::Io ? error.io_kind() : SmbError::IoKind::Other;
  return SmbError::io(kind, fmt::format("{} [op {}, class {}]", text, hex, failure_class));
}

}  // namespace pelk::smb::adapter

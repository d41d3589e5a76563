/*
 * Builds the link's own errors and compares its typed details by value, so two made separately
 * match when their fields do.
 */
#include "smb/adapter/link/errors.h"

#include <fmt/format.h>

namespace pelk::smb::adapter {

// The pointer cast gives null for a detail of another type, which therefore compares unequal.
bool Stale::same_as(const IoDetail& other) const {
  const auto* s = dynamic_cast<const Stale*>(&other);
  return s && s->reason == reason && s->kept == kept;
}

bool NoItem::same_as(const IoDetail& other) const {
  const auto* n = dynamic_cast<const NoItem*>(&other);
  return n && n->message == message;
}

SmbError short_read() { return SmbError::io(SmbError::IoKind::UnexpectedEof, "failed to fill whole buffer"); }

SmbError invalid_reply() { return SmbError::io(SmbError::IoKind::InvalidData, "invalid daemon reply"); }

// Matches the exact text "short body"; an error worded any other way becomes the invalid reply.
SmbError cursor_error(const wire::WireError& e) { return e.text == "short body" ? short_read() : invalid_reply(); }

SmbError unresolved_io(std::string_view file_name) {
  return SmbError::io(SmbError::IoKind::Other,
                      fmt::format("{}: the outcome of a commit is unknown; this handle accepts no more writes", file_name));
}

}  // namespace pelk::smb::adapter

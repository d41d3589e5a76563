/*
 * Picks the log text by the identity's kind, ignoring the names of an anonymous one.
 */
#include "smb/server/handlers/identity_text.h"

#include <fmt/format.h>

namespace pelk::smb {

std::string identity_text(const Identity& id) {
  if (id.kind == Identity::Kind::Anonymous) return "Anonymous";
  // {:?} quotes and escapes each name, so a line break sent by a client cannot split the log
  // entry.
  return fmt::format("User {{ user: {:?}, domain: {:?} }}", id.user_name, id.domain_name);
}

}  // namespace pelk::smb

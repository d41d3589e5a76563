/*
 * Small helpers for staging sessions: an id's text in messages, the path a session keeps and where
 * its blocks end.
 */
#include "daemon/service/write/save/session.h"

#include <cstdio>

#include "platform/unicode.h"

namespace pelk::service {

std::string session_hex(uint64_t id) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(id));
  return buf;
}

std::optional<std::string> session_path(const std::string& canonical) {
  if (!platform::is_valid_utf8(canonical)) return std::nullopt;
  return canonical;
}

// Only the last block counts, so blocks must be in offset order: a last block at 4096 of length
// 100 gives 4196.
uint64_t end_of(const std::vector<chunk::Block>& blocks) {
  return blocks.empty() ? 0 : blocks.back().offset + blocks.back().len;
}

}  // namespace pelk::service

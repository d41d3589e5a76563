#include "daemon/service/write/save/session.h"

#include <cstdio>

namespace pelk::service {

std::string session_hex(uint64_t id) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(id));
  return buf;
}

uint64_t end_of(const std::vector<chunk::Block>& blocks) {
  return blocks.empty() ? 0 : blocks.back().offset + blocks.back().len;
}

}  // namespace pelk::service

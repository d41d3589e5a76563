/*
 * Strips an optional port and brackets from an address, then compares what is left with three
 * exact names.
 */
#include "platform/loopback.h"

namespace pelk::platform {
namespace {

bool is_port(std::string_view text) {
  // An empty port is refused, so "localhost:" keeps its colon and matches nothing.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool is_loopback_address(std::string_view address) {
  std::string_view host = address;
  if (address.starts_with('[')) {
    const size_t close = address.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = address.substr(close + 1);
    if (!rest.empty() && !(rest.front() == ':' && is_port(rest.substr(1)))) return false;
    host = address.substr(1, close - 1);
  } else if (const size_t colon = address.find(':');
             colon != std::string_view::npos && address.find(':', colon + 1) == std::string_view::npos &&
             is_port(address.substr(colon + 1))) {
    host = address.substr(0, colon);
  }
  return host == "localhost" || host == "127.0.0.1" || host == "::1";
}

}  // namespace pelk::platform

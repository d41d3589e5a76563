#include "smb/adapter/link/refusal.h"

#include <memory>
#include <string>

#include <fmt/format.h>

#include "smb/adapter/link/errors.h"

namespace pelk::smb::adapter {
namespace {

// How the daemon words a read whose bytes it could not fetch because the store refused this
// device's credential (its access was removed, its sign-in ran out), after the file's name; within
// the first bytes of the reason the link keeps, whatever the name.
constexpr std::string_view kCredentialsRefused = ": the backend refused these credentials (";

bool isRead(uint8_t op) { return op == 1 || op == 4; }

}  // namespace

Refusal map_refusal(uint8_t op, uint8_t status, std::string_view reason) {
  using K = SmbError::IoKind;
  const std::string refused = fmt::format("daemon refused op {}: {}", op, reason);
  switch (status) {
    case 0xF6:
      return {SmbError::Sharing, false};
    case 0xF7:
      return {SmbError::io(K::Other, std::make_shared<NoItem>(refused)), false};
    case 0xF8:
      return {SmbError::DiskFull, true};
    case 0xF9:
      return {SmbError::io(K::Other, fmt::format("replaced under an open handle: {}", reason)), false};
    case 0xFA:
      return {SmbError::Offline, false};
    case 0xFB:
      return {SmbError::io(K::Other, std::make_shared<Stale>(std::string(reason), true)), true};
    case 0xFC:
      return {SmbError::io(K::Other, std::make_shared<Stale>(std::string(reason), false)), true};
    case 0xFD:
      return {SmbError::NotEmpty, false};
    case 0xFE:
      return {SmbError::io(K::Other, refused), true};
    default:
      // Refused access, not a fault of the data: the desktop's SMB client hands an I/O error on as
      // "invalid argument", and refused access as "permission denied", which is what happened.
      if (isRead(op) && reason.find(kCredentialsRefused) != std::string_view::npos) {
        return {SmbError::AccessDenied, false};
      }
      return {SmbError::io(K::Other, refused), false};
  }
}

}  // namespace pelk::smb::adapter

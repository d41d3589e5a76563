// The operation table: every operation number the daemon answers, whether it concerns the whole
// daemon (answered on every socket, whatever state the socket's own drive is in) or the drive of
// the socket it came on, and whether only the application may ask it.
//
// Thread-safety: constant data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelk::service {

enum class Scope : uint8_t { Fleet, Drive };

struct OpEntry {
  uint8_t op = 0;
  Scope scope = Scope::Drive;
  std::string_view client;    // the application client's name for it; empty when none sends it
  std::string_view constant;  // the name log lines and client messages use; empty when none
  // The refusal sentence for any peer but the application; empty when every peer may ask.
  std::string_view app_only;
};

// The entry of an operation number, or none for an unknown operation.
std::optional<OpEntry> find_op(uint8_t op);

// "unknown opcode 0x3f": lower-case hexadecimal, no padding.
std::string unknown_opcode(uint8_t op);

// The capability word of operation 15, the same for every peer.
inline constexpr uint64_t kCapabilities = 0x0000013FFFFFFFEFull;

}  // namespace pelk::service

// The SMB 3.1.1 preauthentication integrity value: a SHA-512 chain over the NEGOTIATE and
// SESSION_SETUP messages of a connection or session, starting from 64 zero bytes. Which messages
// are folded in, and in what order, is the dispatcher's business.
//
// Thread-safety: a value type; the connection or session that holds one guards it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pelk::smb {

class PreauthIntegrity {
 public:
  using Value = std::array<uint8_t, 64>;

  // value = SHA-512(value | message).
  void update(std::span<const uint8_t> message);
  const Value& value() const { return value_; }

 private:
  Value value_{};
};

}  // namespace pelk::smb

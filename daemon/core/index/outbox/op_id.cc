#include "daemon/core/index/outbox/op_id.h"

#include <array>
#include <cstdint>

#include "platform/random.h"

namespace pelk::outbox {

std::string mint_op_id() {
  std::array<uint8_t, 16> b{};
  platform::random_bytes(b.data(), b.size());
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant 10
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < b.size(); i++) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kDigits[b[i] >> 4];
    out += kDigits[b[i] & 15];
  }
  return out;
}

}  // namespace pelk::outbox

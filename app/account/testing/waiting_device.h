// A device waiting for approval, for tests: a key of its own, the recipient name made from it,
// and the first nonce from `seed` on whose code both "0" and "1" stand, so the readings of O, I
// and L can be typed.
#pragma once

#include <cstdint>
#include <string>

#include "app/account/approval_code.h"
#include "app/account/approvals.h"
#include "app/account/curve25519.h"
#include "app/account/recipient_id.h"

namespace pelk::app::account::testing {

inline Approvals::Pending waitingDevice(uint8_t seed, const std::string& name = "Studio Laptop",
                                        const std::string& email = "ana@example.test") {
  Approvals::Pending d;
  d.id = "dev_" + std::to_string(seed);
  d.name = name;
  d.email = email;
  d.sealingPublic = *x25519PublicOf(*x25519NewPrivate());
  d.recipient = recipientID(d.sealingPublic);
  for (uint32_t n = seed;; ++n) {
    for (size_t i = 0; i < d.nonce.size(); ++i) d.nonce[i] = static_cast<uint8_t>(n >> (8 * (i % 4)));
    const std::string code = approvalCode(d.recipient, d.nonce);
    if (code.find('0') != std::string::npos && code.find('1') != std::string::npos) break;
  }
  return d;
}

}  // namespace pelk::app::account::testing

/*
 * Builds raw request bytes for tests by patching header fields at fixed offsets, so a request
 * passed in must already hold its full SMB2 header; only smb1_negotiate writes a frame from
 * nothing.
 */
#include "smb/server/dispatch/testing/raw_requests.h"

#include "smb/protocol/auth/signing.h"
#include "smb/server/dispatch/message_fields.h"

namespace pelk::smb::testing {

using namespace message_fields;

Bytes with_flags(Bytes request, uint32_t flags, uint16_t credits) {
  put32(request.data() + kFlags, flags);
  put16(request.data() + kCredits, credits);
  return request;
}

void client_sign(std::span<uint8_t> message, const SecretKey& key, bool aes_cmac) {
  // Set before signing, because the signature covers the header and a later change to Flags would
  // break it.
  message[kFlags] |= kFlagSigned;
  (void)sign::sign(message, key.bytes(), aes_cmac);
}

Bytes signed_compound(std::vector<Bytes> requests, const SecretKey& key, bool aes_cmac) {
  Bytes frame = compound(std::move(requests));
  size_t at = 0;
  while (at < frame.size()) {
    const uint32_t next = le32(frame.data() + at + kNextCommand);
    // NextCommand counts from the message's own start and is 0 in the last one, which takes the
    // rest: in a frame of 300 bytes whose first NextCommand is 128, the signed spans are 0 to 128
    // and 128 to 300.
    const size_t length = next == 0 ? frame.size() - at : next;
    client_sign(std::span<uint8_t>(frame).subspan(at, length), key, aes_cmac);
    if (next == 0) break;
    at += next;
  }
  return frame;
}

Bytes smb1_negotiate(std::span<const std::string_view> dialect_names) {
  Bytes names;
  for (auto name : dialect_names) {
    names.push_back(0x02);
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
  }
  Bytes frame = {0xFF, 'S', 'M', 'B', 0x72};
  frame.resize(32, 0);
  frame.push_back(0);  // WordCount
  // Low byte first: the single name "SMB 2.002" takes 1 + 9 + 1 = 11 bytes, written as 0x0B, 0x00.
  frame.push_back(uint8_t(names.size()));
  frame.push_back(uint8_t(names.size() >> 8));
  frame.insert(frame.end(), names.begin(), names.end());
  return frame;
}

}  // namespace pelk::smb::testing

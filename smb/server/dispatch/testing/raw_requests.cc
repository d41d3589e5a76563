#include "smb/server/dispatch/testing/raw_requests.h"

#include "smb/protocol/auth/signing.h"
#include "smb/protocol/writer.h"
#include "smb/server/dispatch/message_fields.h"

namespace pelk::smb::testing {
namespace {

using namespace message_fields;

Bytes join(std::span<const RawRequest> requests, const SecretKey* key, bool aes_cmac) {
  Bytes frame;
  for (size_t i = 0; i < requests.size(); ++i) {
    Bytes one = requests[i].bytes();
    const bool last = i + 1 == requests.size();
    if (!last) {
      one.resize((one.size() + 7) / 8 * 8, 0);
      put32(one.data() + kNextCommand, uint32_t(one.size()));
    }
    if (key) client_sign(one, *key, aes_cmac);
    frame.insert(frame.end(), one.begin(), one.end());
  }
  return frame;
}

Bytes file_id_body(uint16_t structure_size, size_t file_id_at, size_t length, std::span<const uint8_t, 16> file_id) {
  Bytes body(length, 0);
  body[0] = uint8_t(structure_size);
  body[1] = uint8_t(structure_size >> 8);
  std::copy(file_id.begin(), file_id.end(), body.begin() + file_id_at);
  return body;
}

}  // namespace

Bytes RawRequest::bytes() const {
  Bytes out;
  Writer w(out);
  const uint8_t magic[] = {0xFE, 'S', 'M', 'B'};
  w.bytes(magic);
  w.u16(64);
  w.u16(credit_charge);
  w.u32(0);
  w.u16(command);
  w.u16(credits);
  w.u32(flags);
  w.u32(0);
  w.u64(message_id);
  w.u32(0);
  w.u32(tree_id);
  w.u64(session_id);
  w.zeros(16);
  w.bytes(body);
  return out;
}

Bytes compound(std::span<const RawRequest> requests) { return join(requests, nullptr, false); }

Bytes signed_compound(std::span<const RawRequest> requests, const SecretKey& key, bool aes_cmac) {
  return join(requests, &key, aes_cmac);
}

void client_sign(std::span<uint8_t> message, const SecretKey& key, bool aes_cmac) {
  message[kFlags] |= kFlagSigned;
  (void)sign::sign(message, key.bytes(), aes_cmac);
}

Bytes close_body(std::span<const uint8_t, 16> file_id) { return file_id_body(24, 8, 24, file_id); }
Bytes read_body(std::span<const uint8_t, 16> file_id) { return file_id_body(49, 16, 49, file_id); }
Bytes query_info_body(std::span<const uint8_t, 16> file_id) { return file_id_body(41, 24, 41, file_id); }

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
  frame.push_back(uint8_t(names.size()));
  frame.push_back(uint8_t(names.size() >> 8));
  frame.insert(frame.end(), names.begin(), names.end());
  return frame;
}

}  // namespace pelk::smb::testing

// Requests as a client puts them on the wire, for the tests and fuzz seeds of dispatch: one
// header and body, compounds joined with their NextCommand, signing as a client signs.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "smb/protocol/auth/secret_key.h"
#include "smb/protocol/header.h"

namespace pelk::smb::testing {

using Bytes = std::vector<uint8_t>;

struct RawRequest {
  uint16_t command = 0;  // a raw code, so tests can send unknown ones
  uint64_t message_id = 0;
  uint64_t session_id = 0;
  uint32_t tree_id = 0;
  uint32_t flags = 0;
  uint16_t credits = 1;
  uint16_t credit_charge = 1;
  Bytes body;

  Bytes bytes() const;
};

// The requests joined in one frame: each but the last padded to 8 bytes and pointed at the next
// by NextCommand. `signed_compound` also signs each request once its NextCommand is set.
Bytes compound(std::span<const RawRequest> requests);
// Sets SIGNED in the message's Flags and writes its signature, as a client does.
void client_sign(std::span<uint8_t> message, const SecretKey& key, bool aes_cmac);
Bytes signed_compound(std::span<const RawRequest> requests, const SecretKey& key, bool aes_cmac);

// Bodies dispatch tests send: a CLOSE, READ or QUERY_INFO naming a FileId, and an SMB1
// NEGOTIATE offering the given dialect names.
Bytes close_body(std::span<const uint8_t, 16> file_id);
Bytes read_body(std::span<const uint8_t, 16> file_id);
Bytes query_info_body(std::span<const uint8_t, 16> file_id);
Bytes smb1_negotiate(std::span<const std::string_view> dialect_names);

// The FileId of all 0xFF bytes: "the one the compound named before".
inline constexpr std::array<uint8_t, 16> kRelatedFileId = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace pelk::smb::testing

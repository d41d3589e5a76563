// What dispatch's tests and fuzz seeds add to the shared request frames (smb/server/testing):
// header flags and credits set after the fact, compounds signed as a client signs them, and the
// SMB1 NEGOTIATE a client may open with.
//
// Thread-safety: pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "smb/protocol/auth/secret_key.h"
#include "smb/protocol/messages/file_id.h"
#include "smb/server/testing/request_frames.h"

namespace pelk::smb::testing {

// The request with these Flags and CreditRequest written into its header.
Bytes with_flags(Bytes request, uint32_t flags, uint16_t credits = 1);
// Sets SIGNED in one message's Flags and writes its signature.
void client_sign(std::span<uint8_t> message, const SecretKey& key, bool aes_cmac);
// The requests joined as `compound` joins them, each then signed over its own bytes (padding
// included), as a client signs a compound.
Bytes signed_compound(std::vector<Bytes> requests, const SecretKey& key, bool aes_cmac);
// An SMB1 NEGOTIATE offering these dialect names.
Bytes smb1_negotiate(std::span<const std::string_view> dialect_names);

// The FileId of all 0xFF bytes, which a related request sends for "the one the compound named".
inline constexpr FileId kRelatedFileId{~uint64_t(0), ~uint64_t(0)};

}  // namespace pelk::smb::testing

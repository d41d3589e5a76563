/*
 * Folds each message into the running hash, the old value hashed first.
 */
#include "smb/protocol/auth/preauth.h"

#include "platform/crypto.h"

namespace pelk::smb {

void PreauthIntegrity::update(std::span<const uint8_t> message) { value_ = platform::sha512({value_, message}); }

}  // namespace pelk::smb

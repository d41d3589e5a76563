// The Cipher's way of sealing its drive key into an envelope, kept with the envelope code so that
// the cipher library does not depend on it.
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/sealing/envelope/envelope.h"

namespace pelk::cipher {

IoResult<void> Cipher::grant_x25519(envelope::Envelope& envelope, std::string_view recipient,
                                    const Key& recipient_public) const {
  return envelope.add_x25519(recipient, recipient_public, key_);
}

}  // namespace pelk::cipher

// Key envelopes: the text file `key.envelope` that carries one sealed copy of a drive key per
// recipient (a Mac's or a recovery key's X25519 key, or a device secret).
//
//   pelk-envelope-v1 <drive id>
//   -> x25519 <recipient> <sender's ephemeral public key, 64 hex>
//   <body: 12-byte nonce, 32 encrypted key bytes, 16-byte tag, as 120 hex>
//   -> secret <recipient>
//   <body>
//
// Each body is AES-256-GCM under a wrap key derived for its recipient, with the envelope's first
// line and the stanza's head line as associated data: a stanza opens only in the envelope of its own
// drive and under its own head.
//
// Thread-safety: an Envelope is a plain value; the operations keep no state and take no lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/sealing/cipher/derive.h"
#include "platform/crypto.h"
#include "platform/io_error.h"
#include "platform/result.h"

namespace pelk::envelope {

using cipher::Key;

inline constexpr std::string_view kVersion = "pelk-envelope-v1";

// Every failed open is this one error.
struct OpenError {
  static constexpr std::string_view kText = "no stanza in this envelope opened with that secret";
  std::string_view text() const { return kText; }
  std::string_view debug() const { return "OpenError"; }
};

struct Stanza {
  std::string head;       // the recipient line without its leading "-> "
  platform::Bytes body;   // 60 bytes for every stanza made here

  // The first, second and third space-separated word of the head; an absent word is empty.
  std::string kind() const;
  std::string recipient() const;
  std::string arg() const;
};

class Envelope {
 public:
  explicit Envelope(std::string drive) : drive(std::move(drive)) {}

  std::string drive;
  std::vector<Stanza> stanzas;  // in file order; new ones are appended

  // The envelope read from its text, or the sentence that refuses the text. Whatever it accepts,
  // render() writes back so that it reads the same: a drive id or head ending in a carriage return,
  // which a rewrite could not keep, is refused.
  static Result<Envelope, std::string> parse(std::string_view text);
  std::string render() const;

  // Append a stanza sealed to a recipient's X25519 public key, or to a 32-byte secret. A failure
  // (an unusable name, a refused agreement, no random bytes) leaves the envelope as it was.
  IoResult<void> add_x25519(std::string_view recipient, const Key& recipient_public, const Key& drive_key);
  IoResult<void> add_secret(std::string_view recipient, const Key& secret, const Key& drive_key);

  // The drive key from the first secret stanza (any recipient) that opens under the secret.
  Result<Key, OpenError> open_with_secret(const Key& secret) const;
  // The sender's ephemeral public key of the recipient's first x25519 stanza, if it reads as one.
  std::optional<Key> x25519_sender_public(std::string_view recipient) const;
  // The drive key from the recipient's first x25519 stanza, given the X25519 shared secret that the
  // recipient's private key agrees with its sender key, and the recipient's own public key.
  Result<Key, OpenError> open_with_x25519_shared(std::string_view recipient, const Key& shared,
                                                 const Key& recipient_public) const;

 private:
  IoResult<void> seal_stanza(std::string head, const Key& wrap_key, const Key& drive_key);
  bool open_stanza(const Stanza& stanza, const Key& wrap_key, Key& drive_key) const;
};

// "mac-" and the first 16 lowercase hex characters of SHA-256 of the Mac's X25519 public key.
std::string device_recipient(const Key& public_key);
// A usable recipient name is non-empty text without white space (as Unicode defines it); otherwise
// "{name, quoted} is not a usable recipient name".
IoResult<void> check_id(std::string_view name);
// Lowercase hexadecimal, two digits per byte.
std::string hex(std::span<const uint8_t> bytes);
// 32 fresh random bytes: a recovery key, or any new random secret the daemon needs.
IoResult<Key> new_recovery_key();

}  // namespace pelk::envelope

/*
 * Turns envelope text into stanzas and back, and seals or opens the drive key inside them. Adding
 * a recipient checks its name, derives a wrap key and passes both to seal_stanza; opening derives
 * the same wrap key again and hands it to open_stanza. Both ends rebuild the associated data from
 * the drive id and head, so those strings must survive parse and render byte for byte. The drive
 * id and the stanza list are the only state the methods share.
 */
#include "daemon/core/sealing/envelope/envelope.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>

#include "daemon/core/sealing/cipher/contexts.h"
#include "daemon/core/sealing/cipher/fresh.h"
#include "daemon/core/sealing/cipher/gcm.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::envelope {
namespace {

// Nonce, encrypted key, tag: 12 + 32 + 16 = 60 bytes. seal_stanza and open_stanza both find the
// parts by these offsets, so the encrypted key starts at 12 and the tag at 44.
constexpr size_t kBodyBytes = cipher::gcm::kNonceBytes + 32 + cipher::gcm::kTagBytes;

// These deleters let add_x25519 return early at any step without leaking an OpenSSL object.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Lines end at a line feed; a carriage return before it is dropped; a final line feed ends the
// last line rather than starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into the text, which must outlive them. "a\r\nb\n" gives "a" and "b"; an empty
  // text gives no lines at all.
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t lf = text.find('\n', at);
    std::string_view line = text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    // Takes off one carriage return, and only before a line feed: "x\r\r\n" leaves "x\r", and a
    // bare "x\r" at the end of the text stays whole. parse looks for such leftovers.
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return lines;
}

// The n-th word of a text split at single spaces, or the empty text.
std::string word(std::string_view text, size_t n) {
  // Two spaces in a row enclose an empty word: in "x25519  ab", word 1 is empty and word 2 is
  // "ab".
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    size_t sp = text.find(' ', at);
    if (sp == std::string_view::npos) return {};
    at = sp + 1;
  }
  // For the last word find returns npos; the count is then still larger than what remains, and
  // substr stops at the end of the text.
  return std::string(text.substr(at, text.find(' ', at) - at));
}

// Hex of either case, with white space around it allowed, as body lines are written by hand.
bool read_hex(std::string_view line, platform::Bytes& out) {
  return platform::from_hex(platform::trim_white_space(line), out);
}

// Gives the first line and the head line as render writes them, without the last line feed: drive
// "d" and head "secret a" make "pelk-envelope-v1 d\n-> secret a". Changing a single byte here
// would stop existing stanzas from opening.
std::string associated_data(std::string_view drive, std::string_view head) {
  std::string aad(kVersion);
  aad += ' ';
  aad += drive;
  aad += "\n-> ";
  aad += head;
  return aad;
}

// The order is part of the format: shared secret at 0, sender's public key at 32, recipient's at
// 64. With both public keys mixed in, the wrap key belongs to this one pair. The buffer is wiped
// because it holds the shared secret.
Key x25519_wrap_key(const Key& shared, const Key& sender_public, const Key& recipient_public) {
  uint8_t material[96];
  std::memcpy(material, shared.data(), 32);
  std::memcpy(material + 32, sender_public.data(), 32);
  std::memcpy(material + 64, recipient_public.data(), 32);
  Key k = cipher::derive_key(cipher::kX25519WrapContext, material);
  OPENSSL_cleanse(material, sizeof material);
  return k;
}

Key secret_wrap_key(const Key& secret) { return cipher::derive_key(cipher::kSecretWrapContext, secret); }

}  // namespace

std::string Stanza::kind() const { return word(head, 0); }
std::string Stanza::recipient() const { return word(head, 1); }
std::string Stanza::arg() const { return word(head, 2); }

Result<Envelope, std::string> Envelope::parse(std::string_view text) {
  auto lines = split_lines(text);
  // Without a space, substr takes the whole line, so a bare "pelk-envelope-v1" passes the version
  // check and is then refused for its missing drive id.
  std::string_view first = lines.empty() ? std::string_view() : lines[0];
  size_t space = first.find(' ');
  if (first.substr(0, space) != kVersion) {
    return Err("this is not a pelkOS key envelope: it starts " + platform::quoted(platform::first_chars(first, 32)) +
               ", expected " + std::string(kVersion));
  }
  if (space == std::string_view::npos) return Err(std::string("a key envelope's first line must name its drive"));
  Envelope env(word(first, 1));
  // The drive id and every head are signed into the stanzas' associated data, and render() ends
  // each with a line feed, which a reader takes one carriage return off. One that itself ends in a
  // carriage return (a bare one at the end of the text, or two before a line feed) would lose it
  // when the envelope is written back and break every stanza under it, so it is refused here.
  if (env.drive.ends_with('\r')) return Err(std::string("a key envelope's first line must name its drive"));

  // A head and its body are taken as a pair. Blank lines are skipped only where a head is
  // expected; the line right after a head is its body even if blank, and a head at the end of the
  // text gets an empty body.
  size_t i = 1;
  while (i < lines.size()) {
    std::string_view line = lines[i++];
    if (platform::trim_white_space(line).empty()) continue;
    if (line.size() <= 2 || !line.starts_with("-> ")) {
      return Err("expected a `-> ` recipient line, found " + platform::quoted(platform::first_chars(line, 32)));
    }
    if (line.ends_with('\r')) {
      return Err("expected a `-> ` recipient line, found " + platform::quoted(platform::first_chars(line, 32)));
    }
    Stanza s;
    s.head = std::string(line.substr(3));
    std::string_view body = i < lines.size() ? lines[i++] : std::string_view();
    // Only the hex is checked, not the length. A stanza with a body of another size is kept and
    // rendered again; open_stanza is what turns it down.
    if (!read_hex(body, s.body)) return Err("the body under `-> " + s.head + "` is not hex");
    env.stanzas.push_back(std::move(s));
  }
  return env;
}

std::string Envelope::render() const {
  std::string out(kVersion);
  out += ' ';
  out += drive;
  out += '\n';
  for (const auto& s : stanzas) {
    out += "-> ";
    out += s.head;
    out += '\n';
    out += hex(s.body);
    out += '\n';
  }
  return out;
}

IoResult<void> Envelope::seal_stanza(std::string head, const Key& wrap_key, const Key& drive_key) {
  // The stanza is built apart and appended last, so a failure to draw random bytes leaves the
  // envelope unchanged.
  Stanza s;
  s.body.resize(kBodyBytes);
  // One secret gives the same wrap key each time, and GCM must not see a nonce twice under one
  // key, so each seal draws a new one.
  PELK_TRY(cipher::fresh_bytes(std::span<uint8_t>(s.body.data(), cipher::gcm::kNonceBytes)));
  // Must be built before the head is moved into the stanza below.
  std::string aad = associated_data(drive, head);
  uint8_t* nonce = s.body.data();
  cipher::gcm::seal(wrap_key, nonce, platform::as_bytes(aad), drive_key, nonce + cipher::gcm::kNonceBytes,
                    nonce + cipher::gcm::kNonceBytes + 32);
  s.head = std::move(head);
  stanzas.push_back(std::move(s));
  return {};
}

bool Envelope::open_stanza(const Stanza& stanza, const Key& wrap_key, Key& drive_key) const {
  // Has to come before the pointer arithmetic, which would otherwise run past the end of a short
  // body.
  if (stanza.body.size() != kBodyBytes) return false;
  std::string aad = associated_data(drive, stanza.head);
  const uint8_t* nonce = stanza.body.data();
  // Callers may use drive_key only when this returns true.
  return cipher::gcm::open(wrap_key, nonce, platform::as_bytes(aad),
                           std::span<const uint8_t>(nonce + cipher::gcm::kNonceBytes, 32), drive_key.data(),
                           nonce + cipher::gcm::kNonceBytes + 32);
}

IoResult<void> Envelope::add_x25519(std::string_view recipient, const Key& recipient_public, const Key& drive_key) {
  PELK_TRY(check_id(recipient));
  OSSL_LIB_CTX* lib = platform::crypto_context();

  // A new key pair for each stanza; its public half travels in the head so that the recipient can
  // repeat the agreement.
  PkeyCtx keygen(EVP_PKEY_CTX_new_from_name(lib, "X25519", nullptr));
  EVP_PKEY* made = nullptr;
  if (!keygen || EVP_PKEY_keygen_init(keygen.get()) <= 0 || EVP_PKEY_keygen(keygen.get(), &made) <= 0) {
    return Err(IoError::other("no system randomness for an ephemeral X25519 key"));
  }
  Pkey ephemeral(made);

  size_t len = 0;
  // With a null buffer this call reports just the length, which is checked before 32 bytes are
  // written into the key.
  if (EVP_PKEY_get_raw_public_key(ephemeral.get(), nullptr, &len) <= 0) {
    return Err(IoError::other("the public half of the ephemeral X25519 key could not be computed"));
  }
  if (len != 32) return Err(IoError::other("X25519 public key was not 32 bytes"));
  Key sender_public;
  if (EVP_PKEY_get_raw_public_key(ephemeral.get(), sender_public.data(), &len) <= 0 || len != 32) {
    return Err(IoError::other("the public half of the ephemeral X25519 key could not be computed"));
  }

  const char* refused = "X25519 agreement refused this recipient's public key";
  Pkey peer(EVP_PKEY_new_raw_public_key_ex(lib, "X25519", nullptr, recipient_public.data(), recipient_public.size()));
  if (!peer) return Err(IoError::other(refused));
  PkeyCtx agree(EVP_PKEY_CTX_new_from_pkey(lib, ephemeral.get(), nullptr));
  Key shared;
  size_t shared_len = shared.size();
  // A public key of the right size can still fail here, as OpenSSL refuses an agreement whose
  // shared secret comes out all zero. Nothing has been added to the envelope at this point.
  if (!agree || EVP_PKEY_derive_init(agree.get()) <= 0 || EVP_PKEY_derive_set_peer(agree.get(), peer.get()) <= 0 ||
      EVP_PKEY_derive(agree.get(), shared.data(), &shared_len) <= 0 || shared_len != 32) {
    return Err(IoError::other(refused));
  }
  Key wrap = x25519_wrap_key(shared, sender_public, recipient_public);
  // Once the wrap key exists, the shared secret and the ephemeral private key are dropped; from
  // then on it takes the recipient's private key to compute the shared secret again.
  OPENSSL_cleanse(shared.data(), shared.size());
  ephemeral.reset();

  // The order matches what kind(), recipient() and arg() read back as words 0, 1 and 2.
  std::string head = "x25519 " + std::string(recipient) + " " + hex(sender_public);
  return seal_stanza(std::move(head), wrap, drive_key);
}

IoResult<void> Envelope::add_secret(std::string_view recipient, const Key& secret, const Key& drive_key) {
  PELK_TRY(check_id(recipient));
  return seal_stanza("secret " + std::string(recipient), secret_wrap_key(secret), drive_key);
}

Result<Key, OpenError> Envelope::open_with_secret(const Key& secret) const {
  Key wrap = secret_wrap_key(secret);
  Key drive_key;
  for (const auto& s : stanzas) {
    // A stanza sealed to another secret fails its tag check and the search goes on, so several
    // secrets can share one envelope.
    if (s.kind() == "secret" && open_stanza(s, wrap, drive_key)) return drive_key;
  }
  return Err(OpenError{});
}

std::optional<Key> Envelope::x25519_sender_public(std::string_view recipient) const {
  for (const auto& s : stanzas) {
    if (s.kind() != "x25519" || s.recipient() != recipient) continue;
    platform::Bytes raw;
    // An unreadable key ends the search instead of moving on to a later stanza, in step with
    // open_with_x25519_shared, which also looks at the first match alone.
    if (!read_hex(s.arg(), raw) || raw.size() != 32) return std::nullopt;
    Key k;
    std::memcpy(k.data(), raw.data(), 32);
    return k;
  }
  return std::nullopt;
}

Result<Key, OpenError> Envelope::open_with_x25519_shared(std::string_view recipient, const Key& shared,
                                                         const Key& recipient_public) const {
  for (const auto& s : stanzas) {
    if (s.kind() != "x25519" || s.recipient() != recipient) continue;
    // Only the recipient's first x25519 stanza counts.
    auto sender = x25519_sender_public(recipient);
    if (!sender) return Err(OpenError{});
    Key drive_key;
    // No later stanza is tried: each has its own sender key, and the shared secret given here fits
    // just this one.
    if (!open_stanza(s, x25519_wrap_key(shared, *sender, recipient_public), drive_key)) return Err(OpenError{});
    return drive_key;
  }
  return Err(OpenError{});
}

std::string device_recipient(const Key& public_key) {
  // 16 hex characters stand for the first 8 bytes of the hash.
  return "mac-" + hex(platform::sha256(public_key)).substr(0, 16);
}

IoResult<void> check_id(std::string_view name) {
  // White space would shift the words of the head: "mac one" would read back as recipient "mac"
  // with "one" as its argument.
  if (name.empty() || !platform::is_valid_utf8(name) || platform::has_white_space(name)) {
    return Err(IoError::other(platform::quoted(name) + " is not a usable recipient name"));
  }
  return {};
}

std::string hex(std::span<const uint8_t> bytes) { return platform::to_hex(bytes); }

IoResult<Key> new_recovery_key() {
  Key k;
  PELK_TRY(cipher::fresh_bytes(k));
  return k;
}

}  // namespace pelk::envelope

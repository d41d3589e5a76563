// The server side of one NTLMv2 exchange: reading the client's NEGOTIATE_MESSAGE, writing the
// CHALLENGE_MESSAGE and checking the AUTHENTICATE_MESSAGE against the stored NT hashes, which
// yields who logged on and the exported session key that signing keys come from. LM and NTLMv1
// responses are never accepted.
//
// Thread-safety: an NtlmServer belongs to one SESSION_SETUP exchange and is not shared; the user
// table is read only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "smb/protocol/auth/failure.h"
#include "smb/protocol/auth/secret_key.h"
#include "smb/protocol/reader.h"

namespace pelk::smb::ntlm {

// NegotiateFlags bits this module acts on.
inline constexpr uint32_t kNegotiateKeyExch = 0x40000000;
// What the server offers: UNICODE, REQUEST_TARGET, SIGN, NTLM, ALWAYS_SIGN, TARGET_TYPE_SERVER,
// EXTENDED_SESSIONSECURITY, TARGET_INFO, VERSION, 128, KEY_EXCH and 56.
inline constexpr uint32_t kServerFlags = 0xE28A8215;
// UNICODE, TARGET_TYPE_SERVER and TARGET_INFO, set whatever the client asked.
inline constexpr uint32_t kAlwaysNegotiated = 0x00820001;

// AvIds of the target info and of the client's NTLMv2 response.
enum AvId : uint16_t {
  kMsvAvEOL = 0,
  kMsvAvNbComputerName = 1,
  kMsvAvNbDomainName = 2,
  kMsvAvDnsComputerName = 3,
  kMsvAvDnsDomainName = 4,
  kMsvAvFlags = 6,
  kMsvAvTimestamp = 7,
};
// The MsvAvFlags bit by which a client says its AUTHENTICATE_MESSAGE carries a MIC.
inline constexpr uint32_t kAvFlagMicPresent = 0x2;

// One user's stored credential: the NT hash, MD4 of the UTF-16LE password.
struct UserCreds {
  SecretKey nt_hash;
  static UserCreds from_password(std::string_view password);
};
// User names are compared byte for byte, as the client's name decodes.
using Users = std::map<std::string, UserCreds, std::less<>>;

struct NtlmNegotiate {
  uint32_t flags = 0;
  Bytes domain_name;  // as sent, not converted
  Bytes workstation;  // as sent, not converted
  Bytes message;
};

struct NtlmAuthenticate {
  Bytes lm_response;
  Bytes nt_response;
  std::string domain_name;
  std::string user_name;
  std::string workstation;
  Bytes encrypted_random_session_key;
  uint32_t flags = 0;
  Bytes message;
  // The 16 bytes at offset 72 when the message has room for them (its payload starts at 88 or later).
  std::optional<std::array<uint8_t, 16>> mic;
};

struct AvPair {
  uint16_t id = 0;
  Bytes value;
};

struct Identity {
  enum class Kind { User, Anonymous };
  Kind kind = Kind::Anonymous;
  std::string user_name;    // as the client sent it
  std::string domain_name;  // as the client sent it
};

struct Logon {
  Identity identity;
  // 16 zero bytes for an anonymous logon.
  SecretKey exported_session_key;
  // The NegotiateFlags of the AUTHENTICATE_MESSAGE, which settle how later messages are signed.
  uint32_t flags = 0;
};

ProtoResult<NtlmNegotiate> parse_negotiate(std::span<const uint8_t> message);
ProtoResult<NtlmAuthenticate> parse_authenticate(std::span<const uint8_t> message);

// HMAC-MD5 keyed with the NT hash over UTF-16LE(UPPER(user)) | UTF-16LE(domain); the upper-casing
// is Unicode's full mapping, the domain is taken as given.
SecretKey ntowf_v2(const SecretKey& nt_hash, std::string_view user_name, std::string_view domain_name);

class NtlmServer {
 public:
  // A server challenge from the kernel's generator and the current time.
  explicit NtlmServer(std::string server_name);
  // Fixed challenge and timestamp (a FILETIME), for checks that must reproduce an exchange.
  NtlmServer(std::string server_name, std::array<uint8_t, 8> server_challenge, uint64_t timestamp);

  // Narrows the offered flags to what the client asked (plus those always set) and keeps the
  // message for the MIC.
  ProtoResult<NtlmNegotiate> step1_negotiate(std::span<const uint8_t> message);
  // The CHALLENGE_MESSAGE, kept for the MIC.
  Bytes challenge();
  // Checks the client's answer against the user table. Nothing is recorded on failure.
  ProtoResult<Logon> authenticate(std::span<const uint8_t> message, const Users& users) const;

  uint32_t negotiated_flags() const { return negotiated_flags_; }
  const std::array<uint8_t, 8>& server_challenge() const { return server_challenge_; }

 private:
  std::string server_name_;
  std::array<uint8_t, 8> server_challenge_{};
  uint64_t timestamp_ = 0;
  uint32_t negotiated_flags_ = kServerFlags;
  Bytes negotiate_bytes_;
  Bytes challenge_bytes_;
};

}  // namespace pelk::smb::ntlm

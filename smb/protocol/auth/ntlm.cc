/*
 * Carries out the server side of an NTLMv2 logon. step1_negotiate() settles the flags and keeps
 * the client's first message, challenge() builds and keeps the reply, and authenticate() checks
 * the last message against both. The calls must come in that order, since the MIC is computed over
 * the exact bytes of all three messages. The parsers check every offset against the message and
 * copy the fields out, so their results do not depend on the caller's buffer.
 */
#include "smb/protocol/auth/ntlm.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "platform/crypto.h"
#include "platform/unicode.h"
#include "smb/protocol/entropy.h"
#include "smb/protocol/filetime.h"
#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"

namespace pelk::smb::ntlm {
namespace {

constexpr uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
constexpr uint32_t kNegotiateType = 1;
constexpr uint32_t kChallengeType = 2;
constexpr uint32_t kAuthenticateType = 3;
constexpr uint8_t kVersion[8] = {0x06, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x0F};

// Size of the fixed part of the CHALLENGE, and so the offset of the name that follows it.
constexpr size_t kChallengePayload = 56;
constexpr size_t kNegotiateFixed = 32;
constexpr size_t kAuthenticateFixed = 64;
// The 64 fixed bytes and an 8-byte Version come first; the MIC then fills bytes 72 to 87.
constexpr size_t kMicOffset = 72;
constexpr size_t kMicEnd = 88;
// The NTLMv2 response: NTProofStr (16), then the client's blob, whose AV pairs begin at byte 44.
constexpr size_t kProofSize = 16;
constexpr size_t kResponseAvPairs = 44;

// The checks both parsers start with: size, signature, message type.
ProtoResult<void> check_header(std::span<const uint8_t> message, uint32_t type) {
  // The signature takes 8 bytes and the type 4, so later reads of both stay inside the message.
  if (message.size() < 12) return auth_failure("ntlmssp message too short");
  if (!std::equal(std::begin(kSignature), std::end(kSignature), message.begin()))
    return auth_failure("ntlmssp signature mismatch");
  Reader r(message, "NTLMSSP", 8);
  PELK_ASSIGN(uint32_t got, r.u32("MessageType"));
  if (got != type) return auth_failure("unexpected ntlmssp message type");
  return {};
}

struct Field {
  uint16_t length = 0;
  uint32_t offset = 0;
};

// A field descriptor: Len, MaxLen (ignored), BufferOffset.
ProtoResult<Field> descriptor(Reader& r, std::string_view name) {
  Field f;
  PELK_ASSIGN(f.length, r.u16(name));
  PELK_TRY(r.skip(name, 2));
  PELK_ASSIGN(f.offset, r.u32(name));
  return f;
}

// The bytes a descriptor points at; a zero length is empty wherever it points.
ProtoResult<Bytes> slice(std::span<const uint8_t> message, Field f) {
  if (f.length == 0) return Bytes{};
  // Added in 64 bits: an offset near 0xffffffff plus a length would wrap in 32 bits and pass the
  // check.
  if (uint64_t{f.offset} + f.length > message.size()) return auth_failure("field slice out of range");
  auto view = message.subspan(f.offset, f.length);
  return Bytes(view.begin(), view.end());
}

void put_av_pair(Writer& w, uint16_t id, std::span<const uint8_t> value) {
  w.u16(id);
  w.u16(static_cast<uint16_t>(value.size()));
  w.bytes(value);
}

// The client's AV pairs inside its NTLMv2 response. Each value must lie inside the response and the
// list must end with MsvAvEOL; either failing means the response was cut short.
ProtoResult<std::vector<AvPair>> response_av_pairs(std::span<const uint8_t> nt_response) {
  std::vector<AvPair> pairs;
  size_t at = kResponseAvPairs;
  while (true) {
    // The first test keeps the subtraction from wrapping when the response ends before byte 44.
    // Four bytes are needed for the id and length, even of the closing entry.
    if (at > nt_response.size() || nt_response.size() - at < 4) return auth_failure("NT response too short");
    uint16_t id = static_cast<uint16_t>(nt_response[at] | nt_response[at + 1] << 8);
    size_t length = static_cast<size_t>(nt_response[at + 2] | nt_response[at + 3] << 8);
    at += 4;
    if (id == kMsvAvEOL) return pairs;
    if (nt_response.size() - at < length) return auth_failure("NT response too short");
    pairs.push_back({id, Bytes(nt_response.begin() + at, nt_response.begin() + at + length)});
    // Each round moves at least the 4 header bytes on, so pairs with empty values cannot make the
    // loop endless.
    at += length;
  }
}

// Reads the first flags pair of at least 4 bytes as little-endian. Zero stands for no such pair,
// which means that no MIC was promised.
uint32_t av_flags(const std::vector<AvPair>& pairs) {
  for (const auto& p : pairs) {
    if (p.id == kMsvAvFlags && p.value.size() >= 4)
      return p.value[0] | p.value[1] << 8 | p.value[2] << 16 | static_cast<uint32_t>(p.value[3]) << 24;
  }
  return 0;
}

// Compares in constant time, so the time taken does not tell how many leading bytes matched.
// Another size than 16 on either side counts as unequal.
bool equal16(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == 16 && b.size() == 16 && CRYPTO_memcmp(a.data(), b.data(), 16) == 0;
}

}  // namespace

UserCreds UserCreds::from_password(std::string_view password) {
  Bytes unicode = utf16le(password);
  Bytes hash = platform::md4(unicode);
  // The UTF-16 password and the hash copy are wiped with OPENSSL_cleanse, which the compiler may
  // not drop as a dead store.
  OPENSSL_cleanse(unicode.data(), unicode.size());
  UserCreds creds;
  if (hash.size() == 16) std::copy(hash.begin(), hash.end(), creds.nt_hash.mutable_bytes().begin());
  OPENSSL_cleanse(hash.data(), hash.size());
  return creds;
}

ProtoResult<NtlmNegotiate> parse_negotiate(std::span<const uint8_t> message) {
  PELK_TRY(check_header(message, kNegotiateType));
  // 32 bytes cover the flags at 12 and the two 8-byte descriptors after them.
  if (message.size() < kNegotiateFixed) return auth_failure("NEGOTIATE_MESSAGE too short");
  Reader r(message, "NEGOTIATE_MESSAGE", 12);
  NtlmNegotiate n;
  PELK_ASSIGN(n.flags, r.u32("NegotiateFlags"));
  PELK_ASSIGN(Field domain, descriptor(r, "DomainNameFields"));
  PELK_ASSIGN(Field workstation, descriptor(r, "WorkstationFields"));
  PELK_ASSIGN(n.domain_name, slice(message, domain));
  PELK_ASSIGN(n.workstation, slice(message, workstation));
  // The raw bytes are kept because the MIC is computed over the message as sent, not over its
  // parsed fields.
  n.message.assign(message.begin(), message.end());
  return n;
}

ProtoResult<NtlmAuthenticate> parse_authenticate(std::span<const uint8_t> message) {
  PELK_TRY(check_header(message, kAuthenticateType));
  if (message.size() < kAuthenticateFixed) return auth_failure("AUTHENTICATE_MESSAGE too short");
  Reader r(message, "AUTHENTICATE_MESSAGE", 12);
  static constexpr std::string_view kNames[] = {"LmChallengeResponseFields", "NtChallengeResponseFields",
                                                "DomainNameFields",          "UserNameFields",
                                                "WorkstationFields",         "EncryptedRandomSessionKeyFields"};
  // The order of the names is the order on the wire, and the indexes 0 to 5 below rely on it.
  Field fields[6];
  for (size_t i = 0; i < 6; ++i) {
    PELK_ASSIGN(fields[i], descriptor(r, kNames[i]));
  }
  NtlmAuthenticate a;
  PELK_ASSIGN(a.flags, r.u32("NegotiateFlags"));
  Bytes domain, user, workstation;
  PELK_ASSIGN(a.lm_response, slice(message, fields[0]));
  PELK_ASSIGN(a.nt_response, slice(message, fields[1]));
  PELK_ASSIGN(domain, slice(message, fields[2]));
  PELK_ASSIGN(user, slice(message, fields[3]));
  PELK_ASSIGN(workstation, slice(message, fields[4]));
  PELK_ASSIGN(a.encrypted_random_session_key, slice(message, fields[5]));
  a.domain_name = utf16le_to_string(domain);
  a.user_name = utf16le_to_string(user);
  a.workstation = utf16le_to_string(workstation);

  // The MIC sits between the fixed fields (and the Version) and the payload, so only a message
  // whose payload starts at 88 or later has room for one.
  std::optional<uint32_t> payload;
  // Finds the lowest payload offset. Empty fields are left out, as their offsets point at nothing.
  for (const Field& f : fields) {
    if (f.length != 0 && f.offset != 0) payload = std::min(payload.value_or(f.offset), f.offset);
  }
  // With the lowest offset at 88 the bytes from 72 are taken as a MIC; with it at 72 they are
  // payload and mic stays empty.
  if (payload && message.size() >= kMicEnd && *payload >= kMicEnd) {
    std::array<uint8_t, 16> mic{};
    std::copy_n(message.begin() + kMicOffset, mic.size(), mic.begin());
    a.mic = mic;
  }
  a.message.assign(message.begin(), message.end());
  return a;
}

SecretKey ntowf_v2(const SecretKey& nt_hash, std::string_view user_name, std::string_view domain_name) {
  // Only the user name is upper-cased; the domain goes in as the client spelled it. A change to
  // either gives another key and every proof would fail.
  Bytes user = utf16le(platform::to_upper(user_name));
  Bytes domain = utf16le(domain_name);
  auto key = platform::hmac_md5(nt_hash.bytes(), {user, domain});
  return SecretKey::take(key);
}

NtlmServer::NtlmServer(std::string server_name) : server_name_(std::move(server_name)) {
  // A fresh challenge for each server object keeps a recorded response from matching a later
  // logon.
  fill_random(server_challenge_);
  timestamp_ = now_filetime();
}

// Fixed values make the whole exchange repeatable, as computed test messages need.
NtlmServer::NtlmServer(std::string server_name, std::array<uint8_t, 8> server_challenge, uint64_t timestamp)
    : server_name_(std::move(server_name)), server_challenge_(server_challenge), timestamp_(timestamp) {}

ProtoResult<NtlmNegotiate> NtlmServer::step1_negotiate(std::span<const uint8_t> message) {
  PELK_ASSIGN(NtlmNegotiate n, parse_negotiate(message));
  // The client can only narrow the optional flags. The kAlwaysNegotiated ones are set even if it
  // did not ask for them.
  negotiated_flags_ = (kServerFlags & n.flags) | kAlwaysNegotiated;
  negotiate_bytes_ = n.message;
  return n;
}

// Needs the flags from step1_negotiate(). For the name "PELKDRIVE", 18 bytes in UTF-16, the target
// info starts at 56 + 18 = 74 and takes 68 bytes, which makes 142 in all.
Bytes NtlmServer::challenge() {
  const Bytes name = utf16le(server_name_);
  Bytes target_info;
  {
    Writer t(target_info);
    put_av_pair(t, kMsvAvNbDomainName, name);
    put_av_pair(t, kMsvAvNbComputerName, name);
    put_av_pair(t, kMsvAvDnsDomainName, {});
    put_av_pair(t, kMsvAvDnsComputerName, {});
    Bytes stamp;
    Writer(stamp).u64(timestamp_);
    put_av_pair(t, kMsvAvTimestamp, stamp);
    // The closing pair is required: a client copies this list into its response, and
    // response_av_pairs() refuses a list without it.
    put_av_pair(t, kMsvAvEOL, {});
  }
  Bytes out;
  Writer w(out);
  w.bytes(kSignature);
  w.u32(kChallengeType);
  w.u16(static_cast<uint16_t>(name.size()));
  w.u16(static_cast<uint16_t>(name.size()));
  w.u32(kChallengePayload);
  w.u32(negotiated_flags_);
  w.bytes(server_challenge_);
  w.zeros(8);
  w.u16(static_cast<uint16_t>(target_info.size()));
  w.u16(static_cast<uint16_t>(target_info.size()));
  w.u32(static_cast<uint32_t>(kChallengePayload + name.size()));
  w.bytes(kVersion);
  w.bytes(name);
  w.bytes(target_info);
  // authenticate() puts these bytes into the MIC, so they must be the ones sent; a second call
  // replaces them.
  challenge_bytes_ = out;
  return out;
}

ProtoResult<Logon> NtlmServer::authenticate(std::span<const uint8_t> message, const Users& users) const {
  PELK_ASSIGN(NtlmAuthenticate a, parse_authenticate(message));
  // With neither a name nor a response there is nothing to prove, so the default Logon goes back
  // before any user lookup.
  if (a.user_name.empty() && a.nt_response.empty()) return Logon{};

  auto found = users.find(a.user_name);
  if (found == users.end()) return auth_failure("unknown user");
  const SecretKey response_key = ntowf_v2(found->second.nt_hash, a.user_name, a.domain_name);

  // Must precede the split at byte 16, because subspan() and first() do not check their bounds.
  if (a.nt_response.size() < kProofSize) return auth_failure("NT response too short");
  const std::span<const uint8_t> nt_response(a.nt_response);
  // The expected proof is an HMAC over the server's challenge and the client's blob, so a response
  // made for another challenge fails.
  auto proof_bytes = platform::hmac_md5(response_key.bytes(), {server_challenge_, nt_response.subspan(kProofSize)});
  const SecretKey proof = SecretKey::take(proof_bytes);
  if (!equal16(proof.bytes(), nt_response.first(kProofSize))) return auth_failure("NT proof mismatch");

  // The proof covers the client's blob, so its AV pairs are now the client's own word; MsvAvFlags
  // among them says whether the message must carry a MIC, which a MIC-stripping relay cannot unsay.
  PELK_ASSIGN(std::vector<AvPair> pairs, response_av_pairs(nt_response));
  const bool mic_promised = (av_flags(pairs) & kAvFlagMicPresent) != 0;

  // Keyed by the password-derived response key, so both sides reach the same value without sending
  // it.
  auto base_bytes = platform::hmac_md5(response_key.bytes(), {proof.bytes()});
  const SecretKey key_exchange_key = SecretKey::take(base_bytes);
  Logon logon;
  logon.exported_session_key = key_exchange_key;
  logon.flags = a.flags;
  if ((a.flags & kNegotiateKeyExch) != 0 && !a.encrypted_random_session_key.empty()) {
    if (a.encrypted_random_session_key.size() != 16) return auth_failure("encrypted session key not 16 bytes");
    // The client chose a random session key and sent it encrypted with RC4; decrypting it replaces
    // the key set above.
    Bytes random_key = platform::rc4(key_exchange_key.bytes(), a.encrypted_random_session_key);
    if (random_key.size() != 16) return auth_failure("encrypted session key not 16 bytes");
    std::copy(random_key.begin(), random_key.end(), logon.exported_session_key.mutable_bytes().begin());
    OPENSSL_cleanse(random_key.data(), random_key.size());
  }

  // Checked when the client promised a MIC, or when one is present and the NEGOTIATE was kept. A
  // promised but absent MIC is refused.
  if (mic_promised || (a.mic && !negotiate_bytes_.empty())) {
    if (!a.mic) return auth_failure("MIC mismatch");
    static constexpr uint8_t kZeroMic[16] = {};
    // The MIC was computed with its own 16 bytes set to zero, so zeros stand in for bytes 72 to
    // 87. It is keyed with the exported key, so key exchange has to be finished first. A set a.mic
    // implies at least 88 bytes, which keeps both slices in range.
    auto expected = platform::hmac_md5(logon.exported_session_key.bytes(),
                                       {negotiate_bytes_, challenge_bytes_, message.first(kMicOffset), kZeroMic,
                                        message.subspan(kMicEnd)});
    if (!equal16(expected, *a.mic)) return auth_failure("MIC mismatch");
  }

  // The identity is filled in last, after the proof and any MIC have passed.
  logon.identity = {Identity::Kind::User, a.user_name, a.domain_name};
  return logon;
}

}  // namespace pelk::smb::ntlm

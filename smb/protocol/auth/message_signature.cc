/*
 * Builds the 16-byte NTLM signature of one message. Signing and sealing keys are derived from the
 * exported session key with a constant for the direction, so the two sides never share a key. The
 * MAC covers the sequence number and the message, and its first 8 bytes are kept, encrypted if key
 * exchange was negotiated.
 */
#include "smb/protocol/auth/message_signature.h"

#include <algorithm>
#include <string_view>

#include "platform/crypto.h"
#include "smb/protocol/auth/ntlm.h"

namespace pelk::smb::ntlm {
namespace {

// Each constant is hashed with its terminating zero byte.
constexpr std::string_view kClientSigning = "session key to client-to-server signing key magic constant";
constexpr std::string_view kServerSigning = "session key to server-to-client signing key magic constant";
constexpr std::string_view kClientSealing = "session key to client-to-server sealing key magic constant";
constexpr std::string_view kServerSealing = "session key to server-to-client sealing key magic constant";

// MD5 over the key, the constant and a zero byte. The joined input holds key material, so it is
// overwritten before returning.
platform::Bytes derive(std::span<const uint8_t> key, std::string_view magic) {
  platform::Bytes input(key.begin(), key.end());
  input.insert(input.end(), magic.begin(), magic.end());
  input.push_back(0);
  platform::Bytes out = platform::md5(input);
  std::fill(input.begin(), input.end(), 0);
  return out;
}

}  // namespace

std::array<uint8_t, 16> message_signature(const SecretKey& exported, uint32_t flags, Direction direction,
                                          uint32_t sequence, std::span<const uint8_t> message) {
  const bool to_server = direction == Direction::ClientToServer;
  const std::span<const uint8_t> key = exported.bytes();
  // The sealing key is cut to the strength negotiated before it is derived.
  const size_t seal_length = (flags & kNegotiate128) ? 16 : (flags & kNegotiate56) ? 7 : 5;
  // The signing key takes the whole session key; only the sealing key is shortened, to 5 bytes
  // when neither strength flag is set.
  platform::Bytes signing = derive(key, to_server ? kClientSigning : kServerSigning);
  const uint8_t seq[4] = {static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence >> 8),
                          static_cast<uint8_t>(sequence >> 16), static_cast<uint8_t>(sequence >> 24)};
  auto mac = platform::hmac_md5(signing, {seq, message});
  std::fill(signing.begin(), signing.end(), 0);

  // Version 1 in little-endian, then room for the checksum at 4 and the sequence number at 12.
  std::array<uint8_t, 16> out{1, 0, 0, 0};
  std::copy_n(mac.begin(), 8, out.begin() + 4);
  if (flags & kNegotiateKeyExch) {
    platform::Bytes sealing = derive(key.first(seal_length), to_server ? kClientSealing : kServerSealing);
    platform::Bytes sealed = platform::rc4(sealing, std::span<const uint8_t>(out).subspan(4, 8));
    std::fill(sealing.begin(), sealing.end(), 0);
    std::copy(sealed.begin(), sealed.end(), out.begin() + 4);
  }
  // The sequence number stays in clear, outside the RC4 step.
  std::copy(std::begin(seq), std::end(seq), out.begin() + 12);
  return out;
}

}  // namespace pelk::smb::ntlm

// The client's side of what the session handlers answer, for tests: requests built by hand (a
// 64-byte header and a body) and one NTLMv2 logon in SPNEGO or raw NTLMSSP, with the session key
// the client ends up with, so a test can check the server's signatures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "smb/protocol/auth/secret_key.h"
#include "smb/protocol/header.h"

namespace pelk::smb::testing {

using Bytes = std::vector<uint8_t>;

struct RequestFields {
  Command command = Command::Negotiate;
  uint64_t message_id = 0;
  uint64_t session_id = 0;
  uint32_t tree_id = 0;
  uint16_t credits = 1;
  uint32_t flags = 0;
};
// The header, then the body.
Bytes request(const RequestFields& fields, std::span<const uint8_t> body);

// A client's NegTokenInit offering these mechanisms (OID contents), with the token if given.
Bytes neg_token_init(const std::vector<Bytes>& mechanisms, std::optional<std::span<const uint8_t>> mech_token);

Bytes negotiate_body(std::span<const uint16_t> dialects);
Bytes session_setup_body(std::span<const uint8_t> token);
Bytes logoff_body();
// The four-byte body of TREE_DISCONNECT and ECHO requests.
Bytes four_byte_body();
Bytes tree_connect_body(std::string_view path);
// With the path's UTF-16 bytes as given (an odd count, say).
Bytes tree_connect_body_raw(std::span<const uint8_t> path);
Bytes change_notify_body(uint64_t persistent, uint64_t volatile_id);

// The status of a response (header bytes 8..11), its SessionId, its body.
uint32_t status_of(std::span<const uint8_t> response);
Smb2Header header_of(std::span<const uint8_t> response);
std::span<const uint8_t> body_of(std::span<const uint8_t> response);
// The security buffer of a SESSION_SETUP response body.
Bytes security_buffer_of(std::span<const uint8_t> session_setup_body);

class LogonClient {
 public:
  LogonClient(std::string user, std::string password, std::string domain = "WORKGROUP");

  // The first leg: a NegTokenInit offering NTLMSSP around an NTLM NEGOTIATE, or that message alone.
  Bytes first_token(bool raw = false) const;
  // Whether the second leg signs the mechanism list of the first (SPNEGO's mechListMIC), and
  // whether it signs the list as offered or another one.
  enum class Mic { None, OfferedList, OtherList };
  // The second leg for the server's first answer (a NegTokenResp holding the CHALLENGE, or the
  // CHALLENGE itself): the AUTHENTICATE, in a NegTokenResp unless the first leg was raw.
  Bytes second_token(std::span<const uint8_t> server_answer, bool raw = false, Mic mic = Mic::None);
  // The DER MechTypeList first_token offers.
  static Bytes offered_mech_list();
  // The NegotiateFlags of the AUTHENTICATE second_token sends.
  static uint32_t flags();
  // An anonymous AUTHENTICATE (empty NT response, one zero LM byte) for the same answer.
  Bytes anonymous_token(std::span<const uint8_t> server_answer, bool raw = false) const;

  // The exported session key of the last second_token.
  const SecretKey& session_key() const { return session_key_; }

 private:
  std::string user_, password_, domain_;
  SecretKey session_key_;
};

}  // namespace pelk::smb::testing

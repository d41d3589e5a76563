// A line-driven front for the logon and signing steps, so a check written against an independent
// client implementation can drive them: one command per line on standard input, one answer per
// line on standard output, bytes as hex ("-" for none). It serves one user and one server name, both
// given as arguments. This is a test tool: it prints session keys, which the server never logs.
//
//   negotiate HEX            -> ok | error TEXT      (starts a fresh exchange)
//   challenge                -> HEX
//   authenticate HEX         -> ok user NAME DOMAIN KEY | ok anonymous - - KEY | error TEXT
//   sign 0|1 KEY MESSAGE     -> the signed message's signature, or error TEXT
//   kdf KEY LABEL CONTEXT    -> the derived key
//   spnego-init              -> the server's initial token
//   spnego-resp STATE MECH TOKEN MIC -> a NegTokenResp
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/crypto.h"
#include "smb/protocol/auth/kdf.h"
#include "smb/protocol/auth/ntlm.h"
#include "smb/protocol/auth/signing.h"
#include "smb/protocol/auth/spnego.h"

namespace {

using pelk::platform::Bytes;
using pelk::platform::to_hex;
namespace ntlm = pelk::smb::ntlm;
namespace spnego = pelk::smb::spnego;

std::optional<Bytes> bytes_of(const std::string& word) {
  if (word == "-") return std::nullopt;
  Bytes out;
  if (!pelk::platform::from_hex(word, out)) return std::nullopt;
  return out;
}

std::string error_text(const pelk::smb::ProtoError& e) {
  if (auto* a = e.as<pelk::smb::ProtoError::Auth>()) return a->text;
  if (auto* c = e.as<pelk::smb::ProtoError::Crypto>()) return c->text;
  return e.display();
}

std::optional<std::span<const uint8_t>> view(const std::optional<Bytes>& b) {
  if (!b) return std::nullopt;
  return std::span<const uint8_t>(*b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: smb_auth_peer SERVER-NAME USER PASSWORD\n");
    return 2;
  }
  pelk::platform::require_crypto("smb_auth_peer");
  const std::string server_name = argv[1];
  ntlm::Users users;
  users.emplace(argv[2], ntlm::UserCreds::from_password(argv[3]));
  auto server = std::make_unique<ntlm::NtlmServer>(server_name);

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::string a, b, c, d;
    in >> a >> b >> c >> d;
    std::string answer;
    if (command == "negotiate") {
      server = std::make_unique<ntlm::NtlmServer>(server_name);
      auto r = server->step1_negotiate(bytes_of(a).value_or(Bytes{}));
      answer = r.ok() ? "ok" : "error " + error_text(r.error());
    } else if (command == "challenge") {
      answer = to_hex(server->challenge());
    } else if (command == "authenticate") {
      auto r = server->authenticate(bytes_of(a).value_or(Bytes{}), users);
      if (!r.ok()) {
        answer = "error " + error_text(r.error());
      } else if (r->identity.kind == ntlm::Identity::Kind::Anonymous) {
        answer = "ok anonymous - - " + to_hex(r->exported_session_key.bytes());
      } else {
        answer = "ok user " + r->identity.user_name + " " + r->identity.domain_name + " " +
                 to_hex(r->exported_session_key.bytes());
      }
    } else if (command == "sign") {
      auto key = bytes_of(b).value_or(Bytes{});
      auto message = bytes_of(c).value_or(Bytes{});
      if (key.size() != 16) {
        answer = "error key not 16 bytes";
      } else {
        auto r = pelk::smb::sign::sign(message, std::span<const uint8_t, 16>(key.data(), 16), a == "1");
        answer = r.ok() ? to_hex(std::span(message).subspan(48, 16)) : "error " + error_text(r.error());
      }
    } else if (command == "kdf") {
      auto key = pelk::smb::smb2_kdf(bytes_of(a).value_or(Bytes{}), bytes_of(b).value_or(Bytes{}),
                                     bytes_of(c).value_or(Bytes{}));
      answer = to_hex(key.bytes());
    } else if (command == "spnego-init") {
      answer = to_hex(spnego::encode_init_response());
    } else if (command == "spnego-resp") {
      auto mech = bytes_of(b), token = bytes_of(c), mic = bytes_of(d);
      answer = to_hex(spnego::encode_resp_token(static_cast<uint8_t>(std::stoi(a)), view(mech), view(token), view(mic)));
    } else {
      answer = "error unknown command";
    }
    std::cout << answer << std::endl;
  }
  return 0;
}

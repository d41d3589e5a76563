// A client's AUTHENTICATE_MESSAGE against one fixed server exchange and a one-user table.
#include "smb/protocol/auth/ntlm.h"
#include "testing/fuzz.h"

namespace {

namespace ntlm = pelk::smb::ntlm;

// The exchange the seeds were computed against: this challenge, this time, this NEGOTIATE.
struct Fixed {
  ntlm::Users users;
  ntlm::NtlmServer server{"PELKDRIVE", {9, 8, 7, 6, 5, 4, 3, 2}, 0x01d9000011112222};
  Fixed() {
    users.emplace("bench", ntlm::UserCreds::from_password("pelk-pass"));
    static const uint8_t negotiate[] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0, 1, 0, 0, 0, 0x15, 0x82, 0x8a, 0xe2,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    (void)server.step1_negotiate(negotiate);
    (void)server.challenge();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixed* fixed = new Fixed();
  auto r = fixed->server.authenticate({data, size}, fixed->users);
  if (!r.ok()) return 0;
  if (r->identity.kind == ntlm::Identity::Kind::Anonymous) {
    pelk::fuzz::check(r->exported_session_key == pelk::smb::SecretKey{}, "an anonymous logon with a key");
  } else {
    pelk::fuzz::check(r->identity.user_name == "bench", "a logon as a user the table does not hold");
  }
  return 0;
}

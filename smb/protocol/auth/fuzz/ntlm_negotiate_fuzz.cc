// A client's NEGOTIATE_MESSAGE, then the CHALLENGE the server answers it with.
#include "smb/protocol/auth/ntlm.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace ntlm = pelk::smb::ntlm;
  ntlm::NtlmServer server("PELKDRIVE", {1, 2, 3, 4, 5, 6, 7, 8}, 0x01d9000011112222);
  auto r = server.step1_negotiate({data, size});
  if (!r.ok()) return 0;
  // Whatever the client asks, it is told no more than the server offers.
  pelk::fuzz::check((server.negotiated_flags() & ~(ntlm::kServerFlags | ntlm::kAlwaysNegotiated)) == 0,
                    "negotiated a flag the server does not offer");
  pelk::fuzz::check(server.challenge().size() == 142, "the CHALLENGE changed size with the client's message");
  return 0;
}

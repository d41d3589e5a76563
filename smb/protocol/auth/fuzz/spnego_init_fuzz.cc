// A client's SPNEGO init token, as the first SESSION_SETUP carries it.
#include "smb/protocol/auth/spnego.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto r = pelk::smb::spnego::decode_init_token({data, size});
  if (!r.ok()) return 0;
  size_t total = r->mechToken ? r->mechToken->size() : 0;
  for (const auto& mech : r->mechTypes) total += mech.size();
  // What is decoded is taken from the input, never more of it than there is.
  pelk::fuzz::check(total <= size, "decoded init token longer than its input");
  return 0;
}

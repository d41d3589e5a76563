// CLOSE and FLUSH request bodies (the first byte chooses which): fixed parts only, so a parse
// succeeds exactly when the body holds 24 bytes.
#include "smb/protocol/messages/close.h"
#include "smb/protocol/messages/fuzz/request_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  const auto in = pelk::fuzz::split(data, size);
  const auto* body = in.rest.data();
  const size_t n = in.rest.size();
  auto fixed = [n](const auto&, auto) { pelk::fuzz::check(n >= 24, "a short fixed part parsed"); };
  if (in.selector % 2 == 0) return fuzzing::parse_request<CloseRequest>(body, n, false, fixed);
  return fuzzing::parse_request<FlushRequest>(body, n, false, fixed);
}

// NEGOTIATE request bodies as any local account may send them: a parsed request holds exactly the
// dialects it declared.
#include "smb/protocol/messages/fuzz/request_fuzz.h"
#include "smb/protocol/messages/negotiate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  return fuzzing::parse_request<NegotiateRequest>(data, size, false, [](const NegotiateRequest& q, auto body) {
    pelk::fuzz::check(q.dialects.size() == q.dialect_count && 36 + 2 * q.dialects.size() <= body.size(),
                      "the dialect list is not what was declared and sent");
  });
}

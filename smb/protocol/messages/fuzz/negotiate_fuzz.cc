// NEGOTIATE request bodies as any local account may send them: a parsed request holds exactly the
// dialects it declared, and a failure is always the Codec case.
#include "smb/protocol/messages/negotiate.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  auto q = NegotiateRequest::parse(std::span<const uint8_t>(data, size));
  if (!q.ok()) {
    pelk::fuzz::check(q.error().is<ProtoError::Codec>(), "a request parser failed with another case");
    return 0;
  }
  pelk::fuzz::check(q->dialects.size() == q->dialect_count && 36 + 2 * q->dialects.size() <= size,
                    "the dialect list is not what was declared and sent");
  return 0;
}

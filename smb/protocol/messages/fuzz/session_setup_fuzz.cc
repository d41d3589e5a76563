// SESSION_SETUP request bodies: a parsed request's token is the declared length of bytes that
// follow the fixed part; a failure is always the Codec case.
#include <cstring>

#include "smb/protocol/messages/session_setup.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  auto q = SessionSetupRequest::parse(std::span<const uint8_t>(data, size));
  if (!q.ok()) {
    pelk::fuzz::check(q.error().is<ProtoError::Codec>(), "a request parser failed with another case");
    return 0;
  }
  pelk::fuzz::check(q->security_buffer.size() == q->security_buffer_length &&
                        (q->security_buffer.empty() ||
                         std::memcmp(q->security_buffer.data(), data + 24, q->security_buffer.size()) == 0),
                    "the token is not the bytes after the fixed part");
  return 0;
}
